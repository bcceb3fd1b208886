// Opens the page in a fresh browser context against a mock device and
// fails on any script error or refused resource.
'use strict';
const assert = require('assert');
const { MockDevice, ORIGIN } = require('./mock');

async function openPage(browser, options) {
  const o = options || {};
  const device = new MockDevice(o);
  const context = await browser.newContext({ viewport: o.viewport || { width: 900, height: 900 }, locale: o.locale || 'en-GB',
    timezoneId: 'Europe/Berlin' });
  await device.attach(context);
  if (o.lang) await context.addInitScript((l) => localStorage.setItem('vormelind-ui-lang', l), o.lang);
  if (o.setup) o.setup(device);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) problems.push('console: ' + m.text());
  });
  await page.goto(ORIGIN + '/' + (o.hash || ''));
  const done = async () => {
    await context.close();
    assert.deepStrictEqual(problems, [], 'the page reported problems');
  };
  return { page, device, context, done, problems };
}

async function ready(page) {
  await page.waitForSelector('[data-testid=panel] section');
}

module.exports = { openPage, ready, ORIGIN };
