// The browser build in a real browser: Debian's Chromium, headless, driven by playwright-core
// against the built site served on 127.0.0.1. Nothing here downloads a browser.
//
//   node --test tests/web/      (after bash scripts/web.sh --build-only; npm ci in tests/web)
//
// SWL_WEB_SITE: the built site (default build/web/site); CHROMIUM: the browser (default: chromium
// found on PATH).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { decodePng } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.resolve(process.env.SWL_WEB_SITE || path.join(root, 'build/web/site'));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // next name
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to the browser)');
}

let server, origin, browser;

before(async () => {
  assert.ok(existsSync(path.join(site, 'swarmline.wasm')), `no built site in ${site}: run scripts/web.sh --build-only`);
  server = spawn(process.execPath, [path.join(root, 'web/serve.mjs'), site, '0', '127.0.0.1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  origin = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /on (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error('the server stopped: ' + code)));
  });
  const isRoot = process.getuid?.() === 0;
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // Chromium refuses its sandbox to root only; everyone else keeps it.
    chromiumSandbox: !isRoot,
    args: [
      '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync',
      // No GPU on a test machine: WebGL 2 through Chromium's software renderer.
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      // The game's frames run on even when the page is not in front.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    ],
  });
});

after(async () => {
  await browser?.close();
  server?.kill();
});

// A phone held upright: 390 x 844 CSS pixels at a device pixel ratio of 2, with a touch screen.
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

async function openGame(context, query = '') {
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  await page.goto(origin + '/' + query);
  await page.waitForFunction(() => document.body.dataset.state === 'playing', null, { timeout: 90_000 });
  return { page, log };
}

async function waitForLog(log, pattern, timeout = 90_000) {
  const start = Date.now();
  while (Date.now() - start < timeout) {
    const line = log.find((l) => pattern.test(l));
    if (line) return line;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no console line like ${pattern} within ${timeout} ms; the console said:\n${log.join('\n')}`);
}

const frames = (page) => page.evaluate(() => Module._swl_frames());

// What the camera shows, by colour: the pale track, the crowd's saturated blue.
const isTrack = (r, g, b) => Math.abs(r - 175) < 28 && Math.abs(g - 187) < 28 && Math.abs(b - 207) < 28;
const isUnit = (r, g, b) => b > 150 && r < 95 && b - r > 105;

async function look(page) {
  const img = decodePng(await page.locator('#canvas').screenshot());
  let track = 0, units = 0, unitX = 0, hud = 0, rowTrack = 0, rowTrackX = 0;
  const { width, height, rgba } = img;
  const band = Math.round(height * 0.15);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4, r = rgba[o], g = rgba[o + 1], b = rgba[o + 2];
      if (isTrack(r, g, b)) {
        ++track;
        // The road under the crowd: the camera may follow the crowd sideways, so the crowd's place
        // is measured against the road around it.
        if (y > height * 0.55) {
          ++rowTrack;
          rowTrackX += x;
        }
      }
      if (isUnit(r, g, b)) {
        ++units;
        unitX += x;
      }
      // The HUD's captions along the top: white text over the sky.
      if (y < band && r > 225 && g > 225 && b > 225) ++hud;
    }
  const n = width * height;
  const roadX = rowTrack ? rowTrackX / rowTrack / width : NaN;
  return { img, track: track / n, units: units / n, unitX: units ? unitX / units / width - roadX : NaN,
           hud: hud / (band * width) };
}

test('the bot plays level 1 to its end, and the picture shows track, crowd and HUD', async (t) => {
  // A small window keeps the software renderer quick enough for a whole level.
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 1 });
  try {
    const { page, log } = await openGame(context, '?autoplay=1');
    await waitForLog(log, /^scene 1 loaded: Level1/);
    assert.equal(await page.locator('#error').isHidden(), true, 'the page shows an error');
    assert.equal(await page.locator('#loading').isHidden(), true, 'the loading bar stays up');
    const start = await frames(page);
    await page.waitForTimeout(5000);
    assert.ok((await frames(page)) > start, 'the frame loop stopped');

    const seen = await look(page);
    t.diagnostic(`picture: ${(100 * seen.track).toFixed(1)}% track, ${(100 * seen.units).toFixed(2)}% crowd, ` +
                 `${(100 * seen.hud).toFixed(2)}% HUD captions in the top band`);
    assert.ok(seen.track > 0.15, `too little track in the picture (${(100 * seen.track).toFixed(1)}%)`);
    assert.ok(seen.units > 0.002, `no crowd in the picture (${(100 * seen.units).toFixed(2)}%)`);
    assert.ok(seen.hud > 0.002, `no HUD at the top of the picture (${(100 * seen.hud).toFixed(2)}%)`);

    // The bot taps through the menu, steers through the level and reports how it ended.
    await waitForLog(log, /^level 1 (won|lost) crowd \d+ money \d+$/, 300_000);
    assert.ok(!log.some((l) => /page error|Aborted/.test(l)), log.join('\n'));
  } finally {
    await context.close();
  }
});

test('a finger dragged on the touch screen steers the crowd', async (t) => {
  const context = await browser.newContext(phone);
  try {
    const { page, log } = await openGame(context);
    await waitForLog(log, /^scene 1 loaded: Level1/);
    const size = await page.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(size, [780, 1688], 'the drawing buffer follows the device pixel ratio');
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
    // A tap starts the run.
    await touch('touchStart', 195, 600);
    await touch('touchEnd');
    await page.waitForTimeout(500);

    async function dragTo(fromX, toX) {
      await touch('touchStart', fromX, 600);
      for (let i = 1; i <= 12; ++i) {
        await touch('touchMove', fromX + ((toX - fromX) * i) / 12, 600);
        await page.waitForTimeout(40);
      }
      await page.waitForTimeout(1200);
      const seen = await look(page);
      await touch('touchEnd');
      return seen;
    }
    const left = await dragTo(195, 60);
    const right = await dragTo(60, 330);
    t.diagnostic(`crowd centre from the road's: ${left.unitX.toFixed(3)} after the left drag, ${right.unitX.toFixed(3)} after the right one`);
    assert.ok(left.units > 0.001 && right.units > 0.001, 'the crowd is out of the picture');
    // The drags went to the game, not to the page: nothing scrolled or zoomed.
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);
    assert.ok(right.unitX - left.unitX > 0.06,
              `the crowd did not follow the finger: centre at ${left.unitX.toFixed(2)} after the drag ` +
              `to the left, ${right.unitX.toFixed(2)} after the drag to the right`);
  } finally {
    await context.close();
  }
});

test('a reload, offline, comes back to the level reached with the switches as they were', async () => {
  const context = await browser.newContext(phone);
  try {
    let { page, log } = await openGame(context);
    await waitForLog(log, /^scene 1 loaded: Level1/);
    const get = (key) => page.evaluate((k) => Module.ccall('swl_prefs_get_int', 'number', ['string', 'number'], [k, -1]), key);
    assert.equal(await get('TotalFinishedScenes'), -1, 'a new browser profile starts with an empty store');

    // What finishing levels and flipping the haptics switch write, through the game's own store.
    const persisted = await page.evaluate(() => Module.swlPersisted || 0);
    await page.evaluate(() => {
      for (const [k, v] of [['CurrentScene', 3], ['TotalFinishedScenes', 7], ['Haptic', 1]])
        Module.ccall('swl_prefs_set_int', null, ['string', 'number'], [k, v]);
    });
    await page.waitForFunction((n) => (Module.swlPersisted || 0) > n, persisted, { timeout: 10_000 });

    // The page's service worker has the game's files by now: the reload works without a network.
    assert.ok(await page.evaluate(async () => Boolean(await navigator.serviceWorker.ready)), 'no service worker');
    await context.setOffline(true);
    log.length = 0;
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.state === 'playing', null, { timeout: 90_000 });
    // The first scene takes the player to the level reached.
    await waitForLog(log, /^scene 3 loaded: Level3/);
    assert.equal(await get('TotalFinishedScenes'), 7, 'the level count was lost in the reload');
    assert.equal(await get('CurrentScene'), 3, 'the level reached was lost in the reload');
    assert.equal(await get('Haptic'), 1, 'the haptics switch was lost in the reload');
    assert.ok((await frames(page)) > 0, 'the game does not run offline');
  } finally {
    await context.close();
  }
});

test('without WebGL 2 the page says so instead of starting', async () => {
  const context = await browser.newContext(phone);
  try {
    await context.addInitScript(() => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : original.call(this, kind, ...rest);
      };
    });
    const page = await context.newPage();
    await page.goto(origin + '/');
    await page.locator('#error').waitFor({ state: 'visible', timeout: 30_000 });
    assert.match(await page.locator('#error-text').innerText(), /WebGL 2/);
    assert.equal(await page.evaluate(() => typeof Module), 'undefined', 'the game was loaded anyway');
  } finally {
    await context.close();
  }
});
