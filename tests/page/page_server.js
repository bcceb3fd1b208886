// The page served by the real desktop program: load it, save a setting and
// read it back. Runs when QUILLOP_BINARY names the program.
'use strict';
const assert = require('assert');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const tests = [];

async function answers(url, seconds) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    try {
      const res = await fetch(url);
      if (res.ok) return true;
    } catch (e) { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 200));
  }
  return false;
}

// Its own band below the ephemeral range, as the end-to-end runs have (from
// ctest, or from the process id by hand); a port of its own for each start,
// as the last one may still be closing.
let nextPort = Number(process.env.QUILLOP_TEST_PORT) || 25400 + (process.pid % 500);

function startProgram(extraEnv) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillop-page-'));
  const env = Object.assign({}, process.env, { QT_QPA_PLATFORM: 'offscreen' }, extraEnv || {});
  for (const [key, sub] of [['XDG_DATA_HOME', 'data'], ['XDG_CONFIG_HOME', 'config'], ['XDG_RUNTIME_DIR', 'run']]) {
    env[key] = path.join(root, sub);
    fs.mkdirSync(env[key], { mode: 0o700 });
  }
  const port = nextPort++;
  const child = spawn(process.env.QUILLOP_BINARY, ['--port', String(port), '--no-intro'], { env, stdio: 'ignore' });
  const stop = () => {
    child.kill('SIGKILL');
    fs.rmSync(root, { recursive: true, force: true });
  };
  return { port, stop, data: path.join(env.XDG_DATA_HOME, 'Quillop') };
}

tests.push(['the real program serves the page, which saves a setting and reads it back', async (browser) => {
  if (!process.env.QUILLOP_BINARY || !fs.existsSync(process.env.QUILLOP_BINARY)) return 'skip';
  const program = startProgram();
  try {
    const base = 'http://127.0.0.1:' + program.port;
    assert.ok(await answers(base + '/api/info', 60), 'the program answers on its --port');
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    const res = await page.goto(base + '/');
    assert.ok(res.ok());
    await page.waitForSelector('[data-testid=name-input]');
    await page.fill('[data-testid=name-input]', 'Pixel');
    await page.click('[data-testid=save]');
    await page.waitForFunction(() => document.body.dataset.dirty === '0');
    const settings = await (await fetch(base + '/api/settings')).json();
    assert.strictEqual(settings.name, 'Pixel');
    await page.reload();
    await page.waitForSelector('[data-testid=name-input]');
    assert.strictEqual(await page.inputValue('[data-testid=name-input]'), 'Pixel');
    assert.strictEqual(await page.textContent('[data-testid=name]'), 'Pixel');
    assert.deepStrictEqual(problems, []);
    await page.close();
  } finally {
    program.stop();
  }
}]);

// The settings are written beside the document first; a folder in that place
// makes every save fail as a full disk would, also for root.
tests.push(['the real program names the computer\'s zone and says when a save failed', async (browser) => {
  if (!process.env.QUILLOP_BINARY || !fs.existsSync(process.env.QUILLOP_BINARY)) return 'skip';
  const program = startProgram({ TZ: ':America/New_York' });
  try {
    const base = 'http://127.0.0.1:' + program.port;
    assert.ok(await answers(base + '/api/info', 60), 'the program answers on its --port');
    const page = await browser.newPage();
    await page.goto(base + '/#device');
    await page.waitForSelector('[data-testid=system-zone]');
    assert.match(await page.textContent('[data-testid=system-zone]'), /: America\/New_York\./);
    fs.mkdirSync(path.join(program.data, 'settings.json.neu'));
    await page.click('[data-testid=tab-figure]');
    await page.fill('[data-testid=name-input]', 'Pixel');
    await page.click('[data-testid=save]');
    await page.waitForFunction(() => /could not save that|konnte ich nicht speichern/
      .test(document.querySelector('[data-testid=bubble]').textContent));
    assert.notStrictEqual((await (await fetch(base + '/api/settings')).json()).name, 'Pixel');
    await page.close();
  } finally {
    program.stop();
  }
}]);

// Under a password the login is all a restart needs, as on the device.
tests.push(['the real program, under a password, restarts from the page after a login', async (browser) => {
  if (!process.env.QUILLOP_BINARY || !fs.existsSync(process.env.QUILLOP_BINARY)) return 'skip';
  const program = startProgram();
  try {
    const base = 'http://127.0.0.1:' + program.port;
    assert.ok(await answers(base + '/api/info', 60), 'the program answers on its --port');
    const set = await fetch(base + '/api/password', { method: 'PUT', body: JSON.stringify({ new: 'secret1' }) });
    assert.strictEqual(set.status, 200);
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(base + '/#device');
    await page.waitForSelector('[data-testid=login-dialog][open]');
    await page.fill('[data-testid=login-password]', 'secret1');
    await page.click('[data-testid=login-submit]');
    await page.waitForSelector('[data-testid=restart]');
    await page.click('[data-testid=restart]');
    const answer = page.waitForResponse((r) => r.url().endsWith('/api/restart'));
    await page.click('[data-testid=ask-yes]');
    const res = await answer;
    assert.strictEqual(res.status(), 200);
    assert.strictEqual(res.request().headers()['x-password'], undefined);
    assert.match(res.request().headers()['authorization'], /^Bearer [0-9a-f]+$/);
    await page.waitForFunction(() => /^(I am back!|Da bin ich wieder!)$/
      .test(document.querySelector('[data-testid=bubble]').textContent));
    assert.ok(!(await page.evaluate(() => document.querySelector('[data-testid=login-dialog]').open)));
    assert.deepStrictEqual(problems, []);
    await page.close();
  } finally {
    program.stop();
  }
}]);

module.exports = { tests };
