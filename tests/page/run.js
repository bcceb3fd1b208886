// Runs the settings page's browser tests with the system's chromium.
//   node tests/page/run.js [name filter]
// QUILLOP_WEB_ASSETS: folder with the built character pictures (optional)
// QUILLOP_SCREENSHOTS: folder for the screenshots of every tab (optional)
// QUILLOP_BINARY: the desktop program, for the run against the real server (optional)
'use strict';
const fs = require('fs');

const CHROMIUM = process.env.QUILLOP_CHROMIUM || '/usr/bin/chromium';
const SKIP = 77;

if (!fs.existsSync(CHROMIUM)) {
  console.log('SKIP: no chromium at ' + CHROMIUM + ' (tools/install-deps.sh installs it)');
  process.exit(SKIP);
}
let chromium;
try {
  ({ chromium } = require('playwright-core'));
} catch (e) {
  console.error('playwright-core is missing: run tools/install-deps.sh (npm ci in tests/page)');
  process.exit(1);
}

const suites = [require('./page_behaviour'), require('./page_screens'), require('./page_server')];

(async () => {
  const filter = process.argv[2] || '';
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--no-sandbox'] });
  let failed = 0, passed = 0, skipped = 0;
  for (const suite of suites) {
    for (const [name, fn] of suite.tests) {
      if (filter && !name.includes(filter)) continue;
      const started = Date.now();
      try {
        const result = await fn(browser);
        if (result === 'skip') { skipped++; console.log('skip ' + name); continue; }
        passed++;
        console.log('ok   ' + name + ' (' + (Date.now() - started) + ' ms)');
      } catch (e) {
        failed++;
        console.log('FAIL ' + name + '\n     ' + String(e && e.stack || e).split('\n').slice(0, 6).join('\n     '));
      }
    }
  }
  await browser.close();
  console.log(passed + ' passed, ' + failed + ' failed, ' + skipped + ' skipped');
  process.exit(failed ? 1 : 0);
})().catch((e) => { console.error(e); process.exit(1); });
