#!/usr/bin/env node
// Runs published lessons in headless chromium and prints, for each, the
// time from the lesson's start to its end (best of ROUNDS page loads) and
// the time from navigation to the page's first frame. Used by bench/web.sh.
//
//   web_bench.js SITES_DIR ROUNDS LESSON_SITE...
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require(path.join(__dirname, '..', 'tests', 'web', 'node_modules', 'puppeteer-core'));

const [sites, rounds, ...names] = process.argv.slice(2);
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                '.json': 'application/json' };

async function main() {
  const server = http.createServer((request, response) => {
    let file = path.join(sites, decodeURIComponent(new URL(request.url, 'http://localhost').pathname));
    if (file.endsWith('/')) file += 'index.html';
    fs.readFile(file, (error, data) => {
      if (error) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  for (const name of names) {
    let bestRun = Infinity, bestFirstFrame = Infinity;
    for (let round = 0; round < Number(rounds); ++round) {
      const page = await browser.newPage();
      await page.goto(base + name + '/');
      await page.waitForFunction(() => window.lectern && window.lectern.status().exitCode !== null,
                                 { timeout: 600000, polling: 100 });
      const marks = await page.evaluate(() => Object.fromEntries(
        performance.getEntriesByType('mark').map((mark) => [mark.name, mark.startTime])));
      bestRun = Math.min(bestRun, marks['lectern-end'] - marks['lectern-start']);
      bestFirstFrame = Math.min(bestFirstFrame, marks['lectern-first-frame']);
      await page.close();
    }
    console.log(`${name} ${(bestRun / 1000).toFixed(3)} ${bestFirstFrame.toFixed(0)}`);
  }
  await browser.close();
  server.close();
}

main().catch((error) => { console.error(error); process.exit(1); });
