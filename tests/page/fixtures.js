// Answers of the JSON API as the desktop program gives them, small but
// complete enough for every tab to draw.
'use strict';

function settings() {
  return {
    version: 3, language: 'en', character: 'tavik', name: '', timezone: 'CET-1CEST,M3.5.0,M10.5.0/3',
    timezone_id: 'Europe/Berlin', ntp_server: 'pool.ntp.org', brightness: 80, sound: true, volume: 60,
    audio: { babble: true, night_mute: true, focus_quiet: false, ears: false, ear_sensitivity: 50 },
    mood: { night_start_hour: 22, night_end_hour: 7, night_dim: true, dreams: true, sleep: true, sleep_day_min: 30,
            sleep_night_min: 5, ignore_minutes: 60 },
    modules: { claude: true, home_assistant: true, weather: true, voice: false, calendar: true, music: true },
    claude: { show: { reading: true, writing: true, running: true, building: true, testing: true, subagent: false,
                      merged: true }, drink_reminder: true, drink_after_min: 90 },
    weather: { lat: 52.52, lon: 13.405, place: 'Berlin, Germany', cold_c: 3, hot_c: 26, windy_kmh: 35 },
    home_assistant: { url: 'http://ha.local:8123', token_set: true, rules: [
      { entity: 'binary_sensor.door', match: 'on', and_entity: '', and_match: '', reaction: 'startle',
        text: 'Door!', cooldown_s: 30 }] },
    voice: { url: '', language: 'follow', gesture: 'double_tap', entities: [] },
    calendar: { source: 'ical', calendars: [], ical_url_set: true, lead_min: 15, announce: true, greeting: true, days: 7 },
    music: { players: ['media_player.kitchen'], control: true, cover: true, headphones: true, talk: true,
             genre_lookup: false, discord_url: '', discord_token_set: false },
    adult: { enabled: false, scenes: {}, pin_set: false },
    memory: { greeting: true, review: true, chatty: 'normal' },
    accessories: { worn: ['bow'], shuffle: false },
    network_name: '', wifi: { ssid: '' },
    home: { widget: 'clock', size: 'small', settings: { seconds: false } },
    pages: [{ widget: 'weather', size: 'full', settings: {} }],
  };
}

const widgets = [
  { id: 'clock', name: { de: 'Uhr', en: 'Clock' }, sizes: ['small', 'full'], settings: [
    { key: 'seconds', type: 'bool', default: 'false', label: { de: 'Sekunden', en: 'Seconds' } },
    { key: 'style', type: 'choice', default: 'digital', label: { de: 'Art', en: 'Style' },
      options: [{ value: 'digital', label: { de: 'Digital', en: 'Digital' } },
                { value: 'words', label: { de: 'In Worten', en: 'In words' } }] }] },
  { id: 'weather', name: { de: 'Wetter', en: 'Weather' }, sizes: ['small', 'full'], settings: [
    { key: 'days', type: 'int', default: '3', label: { de: 'Tage', en: 'Days' }, min: 1, max: 5 }] },
  { id: 'ha_value', name: { de: 'HA-Wert', en: 'HA value' }, sizes: ['small', 'full'], settings: [
    { key: 'entity', type: 'entity', default: '', label: { de: 'Entität', en: 'Entity' }, domains: ['sensor'] },
    { key: 'color', type: 'color', default: '', label: { de: 'Farbe', en: 'Colour' } },
    { key: 'title', type: 'text', default: '', label: { de: 'Titel', en: 'Title' } }] },
];

const characters = [{ id: 'tavik', name: { de: 'Tavik', en: 'Tavik' },
  description: { de: 'Ein kleiner Pixelgeist.', en: 'A small pixel ghost.' },
  preview: '/img/tavik.png', sprite: '/img/tavik-sprite.png', sprite_info: '/img/tavik.json', accent: '#ffc85a' }];

const modules = [
  { id: 'claude', available: true, enabled: true }, { id: 'home_assistant', available: true, enabled: true },
  { id: 'weather', available: true, enabled: true }, { id: 'voice', available: false, enabled: false },
  { id: 'calendar', available: true, enabled: true }, { id: 'music', available: true, enabled: true }];

function info(extra) {
  return Object.assign({ name: 'Tavik', character: 'tavik', language: 'en', firmware: 'Quillop', version: '0.3.0',
    platform: 'desktop', mood: 'awake', password_set: false, authorized: true, ota: false, uptime_s: 5400,
    free_heap: 0, claude: { activity: 'idle', sessions: 1, waiting: 0, props: [], fireworks: false },
    network: { setup_mode: false, connected: true, ssid: '', ip: '127.0.0.1', rssi: 0, ap_ssid: '', ap_ip: '',
               hostname: '127.0.0.1:8080' }, desktop: '0.2.1 (1a2b3c4+)' }, extra || {});
}

const weather = { enabled: true, available: true, state: 'ok', place: 'Berlin, Germany', lat: 52.52, lon: 13.405,
  provider: 'met_norway', attribution: 'MET Norway', license: 'CC BY 4.0', age_s: 600, next_fetch_s: 1200, error: '',
  now: { valid: true, condition: 'rain', is_day: true, temperature_c: 7.4, feels_like_c: 5.1, wind_kmh: 18,
         humidity_pct: 80, precipitation_mm: 0.4, forecast: [] }, outfit: ['umbrella', 'night'] };

const ha = { available: true, enabled: true, url: 'http://ha.local:8123', token_set: true, status: 'ok', error: '',
  rules: 1, entities: [
    { entity_id: 'binary_sensor.door', fast: true, valid: true, missing: false, pending: false, state: 'on',
      name: 'Front door', unit: '', device_class: 'door', age_s: 3 },
    { entity_id: 'sensor.temp', fast: false, valid: true, missing: false, pending: false, state: '21.5',
      name: 'Living room', unit: '°C', device_class: 'temperature', age_s: 12 }] };

function memory() {
  const counters = { strokes: 4, taps: 9, pomodoros: 2, claude_tasks: 3, timers: 1, voice: 0, music: 0, weather: 0,
    sleeps: 0, dreams: 0 };
  const days = [];
  for (let n = 6; n >= 0; n--) days.push(Object.assign({ date: '2026-12-' + String(14 - n).padStart(2, '0'),
    attended: n % 3 !== 1 }, counters, { taps: (n * 7) % 12, strokes: n % 4 }));
  return { available: true, today: Object.assign({ date: '2026-12-14' }, counters, { first: '08:12', weather: ['rain'] }),
    week: Object.assign({}, counters, { days }), total: Object.assign({}, counters, { days: 12, since: '2026-11-30',
      weather_kinds: 3 }), streak: 4, best_streak: 6,
    bond: { value: 230, max: 1000, level: 1, level_id: 'familiar', level_from: 150, level_to: 400 },
    habits: { usual_start_weekday: '08:30', usual_start_weekend: '10:05', favourite_stroke_hour: 21 },
    accessories: [
      { id: 'bow', name: { de: 'Schleife', en: 'Bow' }, hint: { de: 'Streicheln', en: 'Stroke me' }, unlocked: true,
        progress: 10, goal: 10, metric: 'strokes', worn: true, slots: ['head'], characters: ['tavik'] },
      { id: 'scarf', name: { de: 'Schal', en: 'Scarf' }, hint: { de: 'Sieben Tage hintereinander', en: 'Seven days in a row' },
        unlocked: false, progress: 4, goal: 7, metric: 'streak', worn: false, slots: ['neck'], characters: ['tavik'] }] };
}

const claude = { activity: 'writing', long_build: false, waiting: 1, work_streak_min: 25, sessions: [
  { session: 'a1', project: 'Quillop', activity: 'writing', waiting: false, idle_s: 2, shown: true },
  { session: 'b2', project: '', activity: 'idle', waiting: true, idle_s: 40, shown: false }], enabled: true };

const music = { available: true, enabled: true, sources: {
  ha: { link: 'ok', error: '', players: 1 }, discord: { link: 'off', error: '', url: '', token_set: false },
  deezer: { enabled: false, lookups: 0, requests: 0, cached: 0, error: '', paused: false } },
  active: { key: 'ha:media_player.kitchen', name: 'Kitchen', state: 'playing', title: 'Blue Monday', artist: 'New Order',
    album: '', genre: '', genre_source: '', style: 'unknown', duration_s: 400, position_s: 10, volume: 30,
    can: ['pause', 'next'], cover: false },
  players: [{ key: 'ha:media_player.kitchen', name: 'Kitchen', state: 'playing', title: 'Blue Monday' }] };

function calendar(title) {
  return { available: true, enabled: true, source: 'ical', state: 'ok', error: '', ical_url_set: true, name: 'Home',
    age_s: 30, next_fetch_s: 600, count: 3, upcoming: [
      { title: title || 'Dentist', all_day: false, day: 0, time: '15:30', end: '16:00', calendar: 0 },
      { title: 'Holiday', all_day: true, day: 1, calendar: 0 }] };
}

const adult = { enabled: false, scenes: { a: false }, pin_set: false, locked: false, scene_ids: ['a'] };

const timezones = { id: 'Europe/Berlin', posix: 'CET-1CEST,M3.5.0,M10.5.0/3',
  zones: ['America/New_York', 'Asia/Tokyo', 'Europe/Berlin', 'Europe/London', 'UTC'], system_zone: 'Europe/Berlin' };

module.exports = { settings, widgets, characters, modules, info, weather, ha, memory, claude, music, calendar, adult,
  timezones };
