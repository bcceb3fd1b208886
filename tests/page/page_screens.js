// Screenshots of every tab in both languages, for looking at.
'use strict';
const fs = require('fs');
const path = require('path');
const { openPage, ready } = require('./harness');

const TABS = ['figure', 'pages', 'album', 'modules', 'device'];
const tests = [];

tests.push(['screenshots of every tab in German and English', async (browser) => {
  const dir = process.env.QUILLOP_SCREENSHOTS;
  if (!dir) return 'skip';
  fs.mkdirSync(dir, { recursive: true });
  for (const lang of ['de', 'en']) {
    const { page, done } = await openPage(browser, { lang });
    await ready(page);
    for (const tab of TABS) {
      await page.click('[data-testid=tab-' + tab + ']');
      await page.waitForSelector('[data-tab=' + tab + '] section');
      await page.waitForTimeout(300);
      await page.screenshot({ path: path.join(dir, tab + '-' + lang + '.png'), fullPage: true });
    }
    await done();
  }
  const net = { setup_mode: true, connected: false, ssid: '', ip: '', rssi: 0, ap_ssid: 'Quillop-Setup',
    ap_ip: '192.168.4.1', hostname: '' };
  const { page, done } = await openPage(browser, { lang: 'de', info: { network: net, ota: true }, setup: (d) => {
    d.on('GET /api/ota', () => ({ body: { build: 'b1', running: { partition: 'app0', state: 'valid', build: 'b1' },
      other: {}, boot_state: 'valid', pending: false, rollback_possible: true, can_boot_other: true } }));
  } });
  await page.waitForSelector('[data-testid=setup]');
  await page.screenshot({ path: path.join(dir, 'setup-de.png'), fullPage: true });
  await done();
}]);

module.exports = { tests };
