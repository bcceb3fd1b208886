// Serves the settings page and answers its API calls inside the browser, so
// the page's behaviour can be checked without the program.
'use strict';
const fs = require('fs');
const path = require('path');
const fx = require('./fixtures');

const ROOT = path.join(__dirname, '..', '..');
const ORIGIN = 'http://quillop.test';

function staticFile(urlPath) {
  if (urlPath === '/' || urlPath === '/index.html') {
    return { type: 'text/html; charset=utf-8', file: path.join(ROOT, 'assets', 'web', 'index.html') };
  }
  if (urlPath === '/fonts/jersey10.ttf') return { type: 'font/ttf', file: path.join(ROOT, 'assets', 'fonts', 'jersey10.ttf') };
  const m = /^\/img\/([\w-]+\.(png|json))$/.exec(urlPath);
  if (m && process.env.QUILLOP_WEB_ASSETS) {
    return { type: m[2] === 'png' ? 'image/png' : 'application/json', file: path.join(process.env.QUILLOP_WEB_ASSETS, m[1]) };
  }
  return null;
}

class MockDevice {
  constructor(options) {
    const o = options || {};
    this.requests = [];
    this.handlers = {};
    this.settings = fx.settings();
    this.info = fx.info(o.info);
    this.calendarTitle = o.calendarTitle;
    this.pcMusic = true;
  }

  // A handler for "METHOD /path": (request) => { status, body } or undefined to fall through.
  on(key, handler) { this.handlers[key] = handler; }

  apiPaths() { return this.requests.filter((r) => r.path.startsWith('/api/')).map((r) => r.method + ' ' + r.path); }

  async attach(context) {
    await context.route('**/*', (route) => this.answer(route));
  }

  async answer(route) {
    const req = route.request();
    const url = new URL(req.url());
    if (url.origin !== ORIGIN) return route.fulfill({ status: 404, body: '' });
    const entry = { method: req.method(), path: url.pathname, body: req.postData(), headers: req.headers() };
    this.requests.push(entry);
    if (!url.pathname.startsWith('/api/')) {
      const f = staticFile(url.pathname);
      if (!f || !fs.existsSync(f.file)) return route.fulfill({ status: 404, contentType: 'text/plain', body: 'not found' });
      return route.fulfill({ status: 200, contentType: f.type, body: fs.readFileSync(f.file) });
    }
    const custom = this.handlers[entry.method + ' ' + entry.path];
    const answer = (custom && custom(entry)) || this.defaultAnswer(entry);
    return route.fulfill({ status: answer.status || 200, contentType: 'application/json',
      body: answer.body === undefined ? '' : JSON.stringify(answer.body) });
  }

  defaultAnswer(r) {
    const body = r.body ? JSON.parse(r.body) : undefined;
    switch (r.method + ' ' + r.path) {
      case 'GET /api/info': return { body: this.info };
      case 'GET /api/settings': return { body: this.settings };
      case 'PUT /api/settings': Object.assign(this.settings, body); return { body: this.settings };
      case 'GET /api/widgets': return { body: fx.widgets };
      case 'GET /api/characters': return { body: fx.characters };
      case 'GET /api/modules': return { body: fx.modules };
      case 'GET /api/weather': return { body: fx.weather };
      case 'GET /api/ha': return { body: fx.ha };
      case 'GET /api/memory': return { body: fx.memory() };
      case 'GET /api/claude': return { body: fx.claude };
      case 'GET /api/music': return { body: fx.music };
      case 'GET /api/adult': return { body: fx.adult };
      case 'GET /api/timezones': return { body: fx.timezones };
      case 'GET /api/calendar': return { body: fx.calendar(this.calendarTitle) };
      case 'GET /api/voice': return { status: 501, body: { error: 'not_supported' } };
      case 'GET /api/audio': return { status: 501, body: { error: 'not_supported' } };
      case 'GET /api/desktop': return { body: { pc_music: this.pcMusic } };
      case 'PUT /api/desktop': this.pcMusic = body.pc_music; return { body: { pc_music: this.pcMusic } };
      case 'POST /api/login': return { body: { token: '', password_set: false } };
      default: return { status: 404, body: { error: 'not_found' } };
    }
  }
}

module.exports = { MockDevice, ORIGIN };
