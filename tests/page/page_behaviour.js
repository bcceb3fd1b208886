// The page's behaviour against mocked API answers.
'use strict';
const assert = require('assert');
const csp = require('./csp');
const { openPage, ready } = require('./harness');

const EVIL = '<img src=x onerror=window.__x=1>';
const tests = [];
const test = (name, fn) => tests.push([name, fn]);

test('the page carries a policy that matches its script and style', async () => {
  assert.strictEqual(csp.check(), '');
});

test('first load: info, then the form documents, then the module documents', async (browser) => {
  const { page, device, done } = await openPage(browser);
  await ready(page);
  await page.waitForSelector('[data-testid=pc-music]:not([disabled])');
  const seq = device.apiPaths();
  assert.strictEqual(seq[0], 'GET /api/info');
  const first = ['GET /api/settings', 'GET /api/widgets', 'GET /api/characters', 'GET /api/modules'];
  const later = ['GET /api/weather', 'GET /api/ha', 'GET /api/memory', 'GET /api/claude', 'GET /api/music',
    'GET /api/adult', 'GET /api/timezones'];
  assert.deepStrictEqual(seq.slice(1, 5).sort(), first.slice().sort());
  assert.deepStrictEqual(seq.slice(5, 12).sort(), later.slice().sort());
  assert.ok(!seq.includes('GET /api/ota'), 'no firmware document without "ota"');
  assert.ok(seq.slice(12).includes('GET /api/desktop'), 'the PC-music switch reads its state');
  await done();
});

test('editing makes the page dirty and undoing the edit clean again', async (browser) => {
  const { page, done } = await openPage(browser);
  await ready(page);
  const bar = page.locator('[data-testid=savebar]');
  assert.ok(await bar.isHidden());
  await page.fill('[data-testid=name-input]', 'Pixel');
  assert.ok(await bar.isVisible());
  await page.fill('[data-testid=name-input]', '');
  assert.ok(await bar.isHidden());
  await page.click('[data-testid=tab-modules]');
  await page.click('[data-testid=music-genre_lookup]');
  assert.ok(await bar.isVisible());
  await page.click('[data-testid=discard]');
  assert.ok(await bar.isHidden());
  await done();
});

const SUBSET = ['character', 'name', 'language', 'timezone_id', 'brightness', 'volume', 'sound', 'audio', 'mood',
  'modules', 'voice', 'calendar', 'music', 'home_assistant', 'claude', 'weather', 'home', 'pages', 'memory',
  'accessories'];

test('save sends exactly the editable subset in its order', async (browser) => {
  const { page, device, done } = await openPage(browser);
  await ready(page);
  await page.fill('[data-testid=name-input]', 'Pixel');
  await page.click('[data-testid=save]');
  await page.waitForFunction(() => document.body.dataset.dirty === '0');
  const put = device.requests.find((r) => r.method === 'PUT' && r.path === '/api/settings');
  assert.strictEqual(put.headers['content-type'], 'application/json');
  const body = JSON.parse(put.body);
  assert.deepStrictEqual(Object.keys(body), SUBSET);
  assert.strictEqual(body.name, 'Pixel');
  const keys = (o) => Object.keys(o);
  assert.deepStrictEqual(keys(body.audio), ['babble', 'night_mute', 'focus_quiet', 'ears', 'ear_sensitivity']);
  assert.deepStrictEqual(keys(body.mood), ['night_start_hour', 'night_end_hour', 'night_dim', 'dreams', 'sleep',
    'sleep_day_min', 'sleep_night_min']);
  assert.deepStrictEqual(keys(body.modules), ['claude', 'weather', 'home_assistant', 'voice', 'calendar', 'music']);
  assert.deepStrictEqual(keys(body.voice), ['url', 'language', 'gesture', 'entities']);
  assert.deepStrictEqual(keys(body.calendar), ['source', 'calendars', 'lead_min', 'announce', 'greeting', 'days']);
  assert.deepStrictEqual(keys(body.music), ['players', 'control', 'cover', 'headphones', 'talk', 'genre_lookup',
    'discord_url']);
  assert.deepStrictEqual(keys(body.home_assistant), ['url', 'rules']);
  assert.deepStrictEqual(keys(body.home_assistant.rules[0]), ['entity', 'match', 'and_entity', 'and_match',
    'reaction', 'text', 'cooldown_s']);
  assert.deepStrictEqual(keys(body.claude), ['show', 'drink_reminder', 'drink_after_min']);
  assert.deepStrictEqual(keys(body.claude.show), ['reading', 'writing', 'running', 'building', 'testing',
    'subagent', 'merged']);
  assert.deepStrictEqual(body.weather, { lat: 52.52, lon: 13.405, place: 'Berlin, Germany', cold_c: 3, hot_c: 26,
    windy_kmh: 35 });
  // Widget options are completed from the catalogue's defaults.
  assert.deepStrictEqual(body.home, { widget: 'clock', settings: { seconds: false, style: 'digital' } });
  assert.deepStrictEqual(body.pages, [{ widget: 'weather', settings: { days: 3 } }]);
  assert.deepStrictEqual(body.memory, { greeting: true, review: true, chatty: 'normal' });
  assert.deepStrictEqual(body.accessories, { worn: ['bow'], shuffle: false });
  // The bubble confirms with the new name.
  await page.waitForFunction(() => document.querySelector('[data-testid=bubble]').textContent.includes('Pixel'));
  await done();
});

test('secrets go out only when typed or deleted', async (browser) => {
  const { page, device, done } = await openPage(browser, { hash: '#modules' });
  await page.waitForSelector('[data-testid=panel-ha]');
  await page.fill('[data-testid=ha-token]', 'abc123');
  await page.click('[data-testid=ical-url-delete]');
  await page.click('[data-testid=save]');
  await page.waitForFunction(() => document.body.dataset.dirty === '0');
  const body = JSON.parse(device.requests.find((r) => r.method === 'PUT').body);
  assert.strictEqual(body.home_assistant.token, 'abc123');
  assert.strictEqual(body.calendar.ical_url, '');
  assert.ok(!('discord_token' in body.music));
  await done();
});

test('a refused value names its field and reason', async (browser) => {
  const { page, done } = await openPage(browser, { setup: (d) => d.on('PUT /api/settings', () => ({ status: 400,
    body: { error: 'invalid', field: 'weather.cold_c', reason: 'order' } })) });
  await ready(page);
  await page.fill('[data-testid=name-input]', 'Pixel');
  await page.click('[data-testid=save]');
  const bubble = page.locator('[data-testid=bubble]');
  await page.waitForFunction(() => /thresholds/.test(document.querySelector('[data-testid=bubble]').textContent));
  const text = await bubble.textContent();
  assert.match(text, /Weather thresholds: cold must be below hot \(weather\.cold_c, order\)/);
  assert.ok(await page.locator('[data-testid=savebar]').isVisible(), 'the edit stays unsaved');
  await done();
});

test('a 401 opens the login dialog, and the token lands in the session storage', async (browser) => {
  const TOKEN = '0123456789abcdef0123456789abcdef';
  let loggedIn = false;
  const { page, device, done } = await openPage(browser, { setup: (d) => {
    d.on('PUT /api/settings', (r) => (r.headers.authorization === 'Bearer ' + TOKEN ? undefined
      : { status: 401, body: { error: 'unauthorized' } }));
    d.on('POST /api/login', (r) => {
      if (JSON.parse(r.body).password !== 'secret1') return { status: 403, body: { error: 'wrong_password' } };
      loggedIn = true;
      return { body: { token: TOKEN } };
    });
  } });
  await ready(page);
  await page.fill('[data-testid=name-input]', 'Pixel');
  await page.click('[data-testid=save]');
  await page.waitForSelector('[data-testid=login-dialog][open]');
  await page.fill('[data-testid=login-password]', 'wrong-one');
  await page.click('[data-testid=login-submit]');
  await page.waitForFunction(() => document.querySelector('[data-testid=login-error]').textContent === 'Wrong password.');
  await page.fill('[data-testid=login-password]', 'secret1');
  await page.click('[data-testid=login-submit]');
  await page.waitForFunction(() => !document.querySelector('[data-testid=login-dialog]').open);
  assert.ok(loggedIn);
  assert.strictEqual(await page.evaluate(() => sessionStorage.getItem('vormelind-token')), TOKEN);
  // The start runs again, now with the token.
  await page.waitForFunction(() => document.body.dataset.dirty === '0');
  const after = device.requests.filter((r) => r.path === '/api/settings' && r.method === 'GET').pop();
  assert.strictEqual(after.headers.authorization, 'Bearer ' + TOKEN);
  await done();
});

test('a protected device asks for the password before anything else', async (browser) => {
  const { page, device, done } = await openPage(browser, { info: { password_set: true, authorized: false } });
  await page.waitForSelector('[data-testid=login-dialog][open]');
  assert.deepStrictEqual(device.apiPaths(), ['GET /api/info']);
  await done();
});

test('five wrong passwords lock the login and the page says how long', async (browser) => {
  let failures = 0;
  const { page, done } = await openPage(browser, { info: { password_set: true, authorized: false }, setup: (d) => {
    d.on('POST /api/login', () => {
      if (failures >= 5) return { status: 429, body: { error: 'locked', retry_after_s: 30 } };
      failures++;
      return { status: 403, body: { error: 'wrong_password' } };
    });
  } });
  await page.waitForSelector('[data-testid=login-dialog][open]');
  const error = page.locator('[data-testid=login-error]');
  for (let i = 0; i < 6; i++) {
    await page.fill('[data-testid=login-password]', 'guess' + i);
    await page.click('[data-testid=login-submit]');
    await page.waitForFunction(() => document.querySelector('[data-testid=login-error]').textContent !== '');
    if (i < 5) assert.strictEqual(await error.textContent(), 'Wrong password.');
  }
  assert.strictEqual(await error.textContent(), 'Too many wrong attempts. Please wait 30 s.');
  await done();
});

test('outside texts are shown as text, never as markup', async (browser) => {
  const { page, done } = await openPage(browser, { hash: '#modules', calendarTitle: EVIL, setup: (d) => {
    d.on('GET /api/claude', () => ({ body: { activity: 'idle', long_build: false, waiting: 0, work_streak_min: 0,
      sessions: [{ session: 'x', project: EVIL, activity: 'reading', waiting: false, idle_s: 0, shown: true }],
      enabled: true } }));
    d.on('GET /api/ha', () => ({ body: { available: true, enabled: true, url: '', token_set: true, status: 'ok',
      error: '', rules: 0, entities: [{ entity_id: 'sensor.x', fast: false, valid: true, missing: false,
        pending: false, state: EVIL, name: EVIL, unit: '', device_class: '', age_s: 1 }] } }));
    d.on('GET /api/music', () => ({ body: { available: true, enabled: true, sources: {}, players: [],
      active: { key: 'ha:m', name: EVIL, state: 'playing', title: EVIL, artist: EVIL } } }));
    d.settings.weather.place = EVIL;
    d.settings.name = EVIL;
  } });
  await page.waitForSelector('[data-testid=calendar-event]');
  const shown = await page.locator('[data-testid=calendar-event]').first().textContent();
  assert.ok(shown.includes(EVIL), 'the calendar title is shown literally');
  for (const id of ['claude-session', 'ha-entity', 'music-now', 'place', 'name']) {
    assert.ok((await page.locator('[data-testid=' + id + ']').first().textContent()).includes(EVIL), id);
  }
  assert.strictEqual(await page.locator('main img[src=x], header img[src=x]').count(), 0);
  await page.waitForTimeout(200);
  assert.strictEqual(await page.evaluate(() => typeof window.__x), 'undefined');
  assert.strictEqual(await page.title(), EVIL + ' · Quillop');
  await done();
});

test('the PC-music switch applies at once and flips back when refused', async (browser) => {
  let refuse = false;
  const { page, device, done } = await openPage(browser, { setup: (d) => {
    d.on('PUT /api/desktop', () => (refuse ? { status: 500, body: { error: 'x' } } : undefined));
  } });
  const sw = page.locator('[data-testid=pc-music]');
  await page.waitForSelector('[data-testid=pc-music]:not([disabled])');
  assert.ok(await sw.isChecked());
  await sw.click();
  await page.waitForFunction(() => !document.querySelector('[data-testid=pc-music]').checked);
  // The switch flips before its request reaches the device.
  for (let i = 0; i < 600 && !device.requests.some((r) => r.method === 'PUT'); i++) await page.waitForTimeout(50);
  assert.deepStrictEqual(JSON.parse(device.requests.filter((r) => r.method === 'PUT').pop().body), { pc_music: false });
  assert.strictEqual(device.pcMusic, false);
  refuse = true;
  await sw.click();
  await page.waitForFunction(() => document.querySelector('[data-testid=bubble]').textContent.includes('500'));
  assert.ok(!(await sw.isChecked()));
  assert.ok(await page.locator('[data-testid=savebar]').isHidden(), 'the switch is not part of the save');
  await done();
});

test('the language button switches the page and keeps the choice', async (browser) => {
  const { page, device, done } = await openPage(browser);
  await page.waitForSelector('[data-testid=characters]');
  assert.strictEqual(await page.textContent('[data-testid=tab-figure]'), 'Figure');
  await page.click('[data-testid=lang-toggle]');
  assert.strictEqual(await page.textContent('[data-testid=tab-figure]'), 'Figur');
  assert.strictEqual(await page.evaluate(() => localStorage.getItem('vormelind-ui-lang')), 'de');
  assert.match(await page.textContent('[data-testid=bubble]'), /Hallo/);
  assert.ok(await page.locator('[data-testid=savebar]').isHidden(), 'the page language is no setting');
  await page.reload();
  await page.waitForSelector('[data-testid=characters]');
  assert.strictEqual(await page.textContent('[data-testid=tab-figure]'), 'Figur');
  assert.strictEqual(device.settings.language, 'en');
  await done();
});

test('a device without memory, adult scenes or music still draws every tab', async (browser) => {
  const { page, done } = await openPage(browser, { setup: (d) => {
    for (const p of ['/api/memory', '/api/adult', '/api/music', '/api/claude']) {
      d.on('GET ' + p, () => ({ status: 501, body: { error: 'not_supported' } }));
    }
  } });
  for (const tab of ['figure', 'pages', 'album', 'modules', 'device']) {
    await page.click('[data-testid=tab-' + tab + ']');
    await page.waitForSelector('[data-tab=' + tab + '] section');
    const text = await page.locator('[data-testid=panel]').textContent();
    assert.ok(!/null|undefined|NaN/.test(text), tab + ' shows no stray value');
  }
  await done();
});

test('a device in set-up mode shows only the set-up view and saves before it joins the network', async (browser) => {
  const net = { setup_mode: true, connected: false, ssid: '', ip: '', rssi: 0, ap_ssid: 'Quillop-Setup',
    ap_ip: '192.168.4.1', hostname: '' };
  const { page, device, done } = await openPage(browser, { info: { network: net }, setup: (d) => {
    d.on('PUT /api/wifi', () => ({ body: { ok: true } }));
  } });
  await page.waitForSelector('[data-testid=setup]');
  assert.ok(await page.locator('[data-testid=tabs]').isHidden());
  await page.fill('[data-testid=setup-name]', 'Pixel');
  await page.fill('[data-testid=setup-ssid]', 'Home');
  await page.fill('[data-testid=setup-password]', 'secret-wifi');
  await page.click('[data-testid=setup-connect]');
  await page.waitForFunction(() => document.querySelector('[data-testid=bubble]').textContent.startsWith('Connecting'));
  const puts = device.requests.filter((r) => r.method === 'PUT');
  assert.deepStrictEqual(puts.map((r) => r.path), ['/api/settings', '/api/wifi']);
  assert.deepStrictEqual(JSON.parse(puts[0].body), { name: 'Pixel', language: 'en', timezone_id: 'Europe/Berlin' });
  assert.deepStrictEqual(JSON.parse(puts[1].body), { ssid: 'Home', password: 'secret-wifi' });
  await done();
});

test('firmware: only an image file is sent, with the password, as raw bytes', async (browser) => {
  const { page, device, done } = await openPage(browser, { hash: '#device',
    info: { ota: true, password_set: true, authorized: true }, setup: (d) => {
      d.on('GET /api/ota', () => ({ body: { build: 'b1', running: { partition: 'app0', present: true,
        has_image: true, state: 'valid', firmware_id: 'x', build: 'b1', idf: '5' }, other: {}, boot_state: 'valid',
        pending: false, rollback_possible: false, can_boot_other: false } }));
      d.on('POST /api/ota', () => ({ body: { ready: true, simulated: true } }));
    } });
  await page.waitForSelector('[data-testid=firmware]');
  assert.ok(device.apiPaths().includes('GET /api/ota'), 'the firmware document is read at the start');
  await page.setInputFiles('[data-testid=firmware-file]', { name: 'x.txt', mimeType: 'text/plain',
    buffer: Buffer.from('hello') });
  await page.click('[data-testid=firmware-upload]');
  await page.waitForFunction(() => document.querySelector('[data-testid=bubble]').textContent.includes('no firmware'));
  await page.setInputFiles('[data-testid=firmware-file]', { name: 'fw.bin', mimeType: 'application/octet-stream',
    buffer: Buffer.from([0xe9, 1, 2, 3]) });
  await page.click('[data-testid=firmware-upload]');
  await page.fill('[data-testid=ask-input]', 'secret1');
  await page.click('[data-testid=ask-yes]');
  await page.waitForFunction(() => document.querySelector('[data-testid=bubble]').textContent.startsWith('Simulated'));
  const posts = device.requests.filter((r) => r.method === 'POST' && r.path === '/api/ota');
  assert.strictEqual(posts.length, 1);
  assert.strictEqual(posts[0].headers['content-type'], 'application/octet-stream');
  assert.strictEqual(posts[0].headers['x-password'], 'secret1');
  await done();
});

test('the desktop edition lists no voice module and names its platform', async (browser) => {
  const { page, done } = await openPage(browser, { hash: '#modules' });
  await page.waitForSelector('[data-testid=module-list]');
  assert.strictEqual(await page.locator('[data-testid=module-voice]').count(), 0);
  assert.strictEqual(await page.locator('[data-testid=module-list] .list-item').count(), 5);
  await page.click('[data-testid=tab-device]');
  assert.strictEqual(await page.locator('[data-testid=tab-device]').textContent(), 'More');
  assert.strictEqual(await page.locator('[data-testid=fact-platform]').textContent(), 'Linux');
  assert.strictEqual(await page.locator('[data-testid=fact-version]').textContent(), 'Quillop 0.2.1 (1a2b3c4+)');
  await done();
});

test('a connection test polls until done; the entity picker fills a tile option', async (browser) => {
  let gets = 0;
  const { page, device, done } = await openPage(browser, { hash: '#modules', setup: (d) => {
    d.on('POST /api/ha/test', () => ({ body: { started: true, done: false, ok: false } }));
    d.on('GET /api/ha/test', () => (++gets < 2 ? { body: { started: true, done: false, ok: false } }
      : { body: { started: true, done: true, ok: true, http_status: 200, error: '', version: '2026.12',
        location_name: 'Home' } }));
    d.on('POST /api/ha/entities', () => ({ body: { done: false, ok: false, error: '', entities: [] } }));
    d.on('GET /api/ha/entities', () => ({ body: { done: true, ok: true, error: '', entities: [
      { id: 'sensor.temp', name: 'Living room', domain: 'sensor', unit: '°C' },
      { id: 'light.desk', name: 'Desk', domain: 'light', unit: '' }], total: 2, truncated: false } }));
  } });
  await page.waitForSelector('[data-testid=ha-test]');
  await page.click('[data-testid=ha-test]');
  await page.click('[data-testid=drink]');  // redraws the tab while the test runs
  assert.ok(await page.locator('[data-testid=ha-test]').isDisabled());
  await page.waitForFunction(() => document.querySelector('[data-testid=ha-test-result]').textContent.startsWith('Connected'));
  assert.strictEqual(await page.textContent('[data-testid=ha-test-result]'), 'Connected to Home (2026.12). Now save it.');
  assert.deepStrictEqual(JSON.parse(device.requests.find((r) => r.path === '/api/ha/test').body),
    { url: 'http://ha.local:8123' });
  await page.click('[data-testid=tab-pages]');
  await page.selectOption('[data-testid=page-type-0]', { label: 'HA value' });
  await page.click('[data-testid=page-0-entity]');
  await page.waitForSelector('[data-testid=pick-sensor\\.temp]');
  assert.strictEqual(await page.locator('[data-testid=picker-list] button').count(), 1, 'only the allowed domain');
  await page.click('[data-testid=pick-sensor\\.temp]');
  await page.click('[data-testid=save]');
  await page.waitForFunction(() => document.body.dataset.dirty === '0');
  const body = JSON.parse(device.requests.find((r) => r.method === 'PUT').body);
  assert.deepStrictEqual(body.home, { widget: 'ha_value', settings: { entity: 'sensor.temp', color: '', title: '' } });
  await done();
});

test('a moved address asks for the token again, in English and German', async (browser) => {
  for (const [lang, text] of [['en', 'Enter the token again for the new address.'],
    ['de', 'Für die neue Adresse muss der Token neu eingegeben werden.']]) {
    const { page, device, done } = await openPage(browser, { hash: '#modules', lang, setup: (d) => {
      d.on('POST /api/ha/test', () => ({ body: { started: true, done: true, ok: false, http_status: 0,
        error: 'no_token' } }));
      d.on('GET /api/ha/test', () => ({ body: { started: true, done: true, ok: false, http_status: 0,
        error: 'no_token' } }));
      d.on('PUT /api/settings', (r) => {
        const body = JSON.parse(r.body);
        const ha = Object.assign({}, d.settings.home_assistant, body.home_assistant, { token_set: false });
        return { body: Object.assign({}, d.settings, body, { home_assistant: ha,
          tokens_dropped: ['home_assistant.token'] }) };
      });
    } });
    await page.waitForSelector('[data-testid=ha-url]');
    const hint = page.locator('[data-testid=ha-token-again]');
    assert.ok(await hint.isHidden(), 'nothing to say while the address stays');
    await page.fill('[data-testid=ha-url]', 'http://ha.local:8123/api');
    assert.ok(await hint.isHidden(), 'the same host and port keep the token');
    await page.fill('[data-testid=ha-url]', 'http://other.local:8123');
    assert.strictEqual(await hint.textContent(), text);
    assert.ok(await hint.isVisible());
    await page.click('[data-testid=ha-test]');
    await page.waitForFunction((x) => document.querySelector('[data-testid=ha-test-result]').textContent === x, text);
    await page.fill('[data-testid=ha-token]', 'new-token');
    assert.ok(await hint.isHidden(), 'a typed token goes with the new address');
    await page.fill('[data-testid=ha-token]', '');
    await page.click('[data-testid=save]');
    await page.waitForFunction((x) => document.querySelector('[data-testid=bubble]').textContent === x, text);
    assert.deepStrictEqual(JSON.parse(device.requests.find((r) => r.method === 'PUT').body).home_assistant.token,
      undefined);
    await done();
  }
});

test('a refused Home Assistant field is named as such, not as a page', async (browser) => {
  const { page, done } = await openPage(browser, { setup: (d) => d.on('PUT /api/settings', () => ({ status: 400,
    body: { error: 'invalid', field: 'home_assistant.url', reason: 'format' } })) });
  await ready(page);
  await page.fill('[data-testid=name-input]', 'Pixel');
  await page.click('[data-testid=save]');
  await page.waitForFunction(() => /home_assistant\.url/.test(document.querySelector('[data-testid=bubble]').textContent));
  const text = await page.textContent('[data-testid=bubble]');
  assert.match(text, /^Home Assistant: address and token/);
  assert.ok(!text.includes('Page'), text);
  await done();
});

test('the Home Assistant card follows the link until the status route reports how it ended', async (browser) => {
  let reads = 0;
  const { page, done } = await openPage(browser, { hash: '#modules', setup: (d) => {
    d.on('GET /api/ha', () => ({ body: Object.assign({}, require('./fixtures').ha, { entities: [],
      status: ++reads < 2 ? 'connecting' : 'unreachable', error: reads < 2 ? '' : 'unreachable:timeout' }) }));
  } });
  await page.waitForSelector('[data-testid=ha-status]');
  await page.waitForFunction(() => document.querySelector('[data-testid=ha-status]').textContent
    === 'The server does not answer in time.', null, { timeout: 60000 });
  await done();
});

test('a link still connecting shows the error the status route already has', async (browser) => {
  const { page, done } = await openPage(browser, { hash: '#modules', setup: (d) => {
    d.on('GET /api/ha', () => ({ body: Object.assign({}, require('./fixtures').ha, { entities: [],
      status: 'connecting', error: 'http_502' }) }));
  } });
  await page.waitForSelector('[data-testid=ha-status]');
  assert.strictEqual(await page.textContent('[data-testid=ha-status]'), 'The server answers with error 502.');
  await done();
});

test('one of a thing is said in the singular', async (browser) => {
  for (const [lang, day, best] of [['en', '1 day', '1 day (best 6)'], ['de', '1 Tag', '1 Tag (beste 6)']]) {
    const { page, done } = await openPage(browser, { lang, hash: '#modules', setup: (d) => {
      d.on('GET /api/memory', () => ({ body: Object.assign(require('./fixtures').memory(), { streak: 1 }) }));
    } });
    await page.waitForSelector('[data-testid=cal-days]');
    const options = await page.locator('[data-testid=cal-days] option').allTextContents();
    assert.ok(options.includes(day), options.join(', '));
    assert.ok(!options.some((o) => /^1 (days|Tage)$/.test(o)), options.join(', '));
    await page.click('[data-testid=tab-album]');
    await page.waitForFunction((b) => document.querySelector('[data-testid=panel]').textContent.includes(b), best);
    await done();
  }
});

test('the page asks only for the documents of the modules the device reports', async (browser) => {
  const { page, device, done } = await openPage(browser, { hash: '#modules' });
  await page.waitForSelector('[data-testid=panel-ha]');
  await page.fill('[data-testid=ha-token]', 'abc123');
  await page.click('[data-testid=save]');
  await page.waitForFunction(() => document.body.dataset.dirty === '0');
  assert.ok(device.apiPaths().includes('GET /api/music'), 'reported modules are read');
  assert.ok(!device.apiPaths().includes('GET /api/voice'), 'the desktop reports no voice module');
  await done();
});

test('without a password the desktop says that only this computer can reach the page', async (browser) => {
  for (const [lang, text] of [['en', 'No password set: any program on this computer can change my settings.'],
    ['de', 'Kein Passwort gesetzt: jedes Programm auf diesem Computer kann mich einstellen.']]) {
    const { page, done } = await openPage(browser, { lang, hash: '#device' });
    await page.waitForSelector('[data-testid=password-state]');
    assert.strictEqual(await page.textContent('[data-testid=password-state]'), text);
    await done();
  }
});

test('at 320 px no tab is wider than the screen', async (browser) => {
  for (const lang of ['de', 'en']) {
    const { page, done } = await openPage(browser, { lang, viewport: { width: 320, height: 700 } });
    await ready(page);
    for (const tab of ['figure', 'pages', 'album', 'modules', 'device']) {
      await page.click('[data-testid=tab-' + tab + ']');
      await page.waitForSelector('[data-tab=' + tab + '] section');
      await page.waitForTimeout(200);
      const width = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(width <= 320, lang + ' ' + tab + ' is ' + width + ' px wide');
    }
    await done();
  }
});

test('testing a sound without a sound device says so', async (browser) => {
  const { page, done } = await openPage(browser, { setup: (d) => {
    d.on('POST /api/audio/test', () => ({ status: 501, body: { error: 'not_supported' } }));
  } });
  await page.waitForSelector('[data-testid=sound-test]');
  await page.click('[data-testid=sound-test]');
  await page.waitForFunction(() => document.querySelector('[data-testid=bubble]').textContent
    === 'No sound device is available.');
  await done();
});

// The browser's zone (Europe/Berlin) differs from the stored one, which on a
// device would offer to apply it.
test('on the desktop the time zone is the computer\'s own, named, with nothing to apply', async (browser) => {
  const cases = [['en', "This computer's own time zone is used: America/New_York. It is changed in the system's settings."],
    ['de', 'Es gilt die Zeitzone dieses Computers: America/New_York. Ändern lässt sie sich in den Einstellungen des Systems.']];
  for (const [lang, text] of cases) {
    const { page, device, done } = await openPage(browser, { lang, setup: (d) => {
      d.settings.timezone_id = 'UTC';
      d.settings.timezone = 'UTC0';
      d.settings.weather = Object.assign({}, d.settings.weather, { lat: null, lon: null });
      d.settings.modules = Object.assign({}, d.settings.modules, { weather: false });
      d.on('GET /api/timezones', () => ({ body: { id: 'UTC', posix: 'UTC0', zones: ['Europe/Berlin', 'UTC'],
        system_zone: 'America/New_York' } }));
    } });
    await ready(page);
    const steps = await page.locator('[data-testid=first-steps]').textContent();
    assert.ok(/weather|Wetter/.test(steps), 'the other first steps stay: ' + steps);
    assert.ok(!/Europe\/Berlin|zone|Zeitzone/.test(steps), 'no time zone among the first steps: ' + steps);
    await page.click('[data-testid=tab-device]');
    await page.waitForSelector('[data-testid=system-zone]');
    assert.strictEqual(await page.textContent('[data-testid=system-zone]'), text);
    const card = page.locator('[data-testid=timezone-card]');
    assert.strictEqual(await card.locator('select, button').count(), 0, 'nothing to choose or apply');
    const dir = process.env.QUILLOP_SCREENSHOTS;
    if (dir) await card.screenshot({ path: require('path').join(dir, 'timezone-card-' + lang + '.png') });
    await page.click('[data-testid=tab-figure]');
    await page.fill('[data-testid=name-input]', 'Pixel');
    await page.click('[data-testid=save]');
    await page.waitForFunction(() => document.body.dataset.dirty === '0');
    const put = device.requests.find((r) => r.method === 'PUT' && r.path === '/api/settings');
    assert.strictEqual(JSON.parse(put.body).timezone_id, 'UTC', 'the stored zone is kept as it is');
    await done();
  }
});

test('a save the device could not store says so in its own words, wherever the page saves', async (browser) => {
  const refused = () => ({ status: 500, body: { error: 'save_failed' } });
  const cases = [['en', 'I could not save that – the file could not be written.'],
    ['de', 'Das konnte ich nicht speichern – die Datei ließ sich nicht schreiben.']];
  for (const [lang, text] of cases) {
    const { page, done } = await openPage(browser, { lang, setup: (d) => {
      d.on('PUT /api/settings', refused);
      d.on('PUT /api/desktop', refused);
    } });
    await ready(page);
    const bubble = () => page.textContent('[data-testid=bubble]');
    await page.fill('[data-testid=name-input]', 'Pixel');
    await page.click('[data-testid=save]');
    await page.waitForFunction((t) => document.querySelector('[data-testid=bubble]').textContent === t, text);
    assert.ok(await page.locator('[data-testid=savebar]').isVisible(), 'the edit stays unsaved');
    await page.click('[data-testid=discard]');
    await page.waitForFunction((t) => document.querySelector('[data-testid=bubble]').textContent !== t, text);
    await page.waitForSelector('[data-testid=pc-music]:not([disabled])');
    await page.click('[data-testid=pc-music]');
    await page.waitForFunction((t) => document.querySelector('[data-testid=bubble]').textContent === t, text);
    assert.ok(!/500/.test(await bubble()));
    await done();
  }
});

module.exports = { tests };
