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
}]);

module.exports = { tests };
