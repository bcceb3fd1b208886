// The settings page carries its Content-Security-Policy in a meta tag. Its
// inline script and style are allowed by their SHA-256 hashes, so the policy
// has to follow every edit of the page:
//   node tests/page/csp.js          checks the hashes
//   node tests/page/csp.js --write  writes them into the page
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const PAGE = path.join(__dirname, '..', '..', 'assets', 'web', 'index.html');

function inline(html, tag) {
  const m = new RegExp('<' + tag + '>([\\s\\S]*?)</' + tag + '>').exec(html);
  if (!m) throw new Error('no inline <' + tag + '> in ' + PAGE);
  return m[1];
}

const hash = (text) => "'sha256-" + crypto.createHash('sha256').update(text, 'utf8').digest('base64') + "'";

function policy(html) {
  return [
    "default-src 'none'",
    'script-src ' + hash(inline(html, 'script')),
    'style-src ' + hash(inline(html, 'style')),
    "img-src 'self'",
    "font-src 'self'",
    "connect-src 'self' https://nominatim.openstreetmap.org",
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

const META = /(<meta http-equiv="Content-Security-Policy" content=")([^"]*)(">)/;

function check() {
  const html = fs.readFileSync(PAGE, 'utf8');
  const m = META.exec(html);
  if (!m) return 'the page has no Content-Security-Policy meta tag';
  if (m[2] !== policy(html)) return 'the page\'s Content-Security-Policy does not match its script or style; run: node tests/page/csp.js --write';
  return '';
}

module.exports = { check, policy, PAGE };

if (require.main === module) {
  if (process.argv.includes('--write')) {
    const html = fs.readFileSync(PAGE, 'utf8');
    fs.writeFileSync(PAGE, html.replace(META, (_, a, __, c) => a + policy(html) + c));
  }
  const problem = check();
  if (problem) { console.error(problem); process.exit(1); }
  console.log('Content-Security-Policy matches the page');
}
