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
  await page.waitForFunction(() => document.body.dataset.state === 'playing', null, { timeout: kStallMs });
  return { page, log };
}

// Waits on what the game does, never on how long it takes: the software renderer of a two-core
// machine runs a few frames a second where a fast one runs sixty. A wait fails when the game ran no
// frame for `kStallMs` (a hang) or, for the waits that name one, after a bound of game frames.
const kStallMs = 120_000;

// Waits for a console line like `pattern` while the game's frames advance.
async function waitForLog(page, log, pattern) {
  let frame = -1, since = Date.now();
  for (;;) {
    const line = log.find((l) => pattern.test(l));
    if (line) return line;
    const now = await page.evaluate(() => (typeof Module === 'object' && Module._swl_frames ? Module._swl_frames() : -1)).catch(() => -1);
    if (now !== frame) {
      frame = now;
      since = Date.now();
    } else if (Date.now() - since > kStallMs) {
      throw new Error(`no console line like ${pattern}, and no game frame for ${kStallMs} ms; the console said:\n${log.join('\n')}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

const frames = (page) => page.evaluate(() => Module._swl_frames());

// Waits until the game has run `n` more frames, so that input sent before has been read by it.
async function waitFrames(page, n) {
  const until = (await frames(page)) + n;
  await page.waitForFunction((t) => Module._swl_frames() >= t, until, { timeout: kStallMs * n, polling: 10 });
}

// Holds the game between frames, so that the test's own work (a picture, a look at the state)
// costs it no game time: the crowd runs on only in the frames the test lets through.
const hold = (page) => page.evaluate(() => Module.pauseMainLoop());
// Lets `n` frames through, then holds the game again (from within the page's frame callbacks).
async function step(page, n) {
  await page.evaluate(
    ({ n, stallMs }) =>
      new Promise((resolve, reject) => {
        const until = Module._swl_frames() + n;
        let seen = Module._swl_frames(), since = performance.now();
        const tick = () => {
          const now = Module._swl_frames();
          if (now >= until) {
            Module.pauseMainLoop();
            resolve();
            return;
          }
          if (now !== seen) {
            seen = now;
            since = performance.now();
          } else if (performance.now() - since > stallMs) {
            reject(new Error(`the game ran no frame for ${stallMs} ms`));
            return;
          }
          requestAnimationFrame(tick);
        };
        Module.resumeMainLoop();
        requestAnimationFrame(tick);
      }),
    { n, stallMs: kStallMs });
}

// The game's own account of its crowd (game/crowd/WebProbe.cpp), in track metres.
const crowd = (page) =>
  page.evaluate(() => ({
    frame: Module._swl_frames(),
    lead: Module._swl_crowd_lead_x(),
    rows: Module._swl_crowd_rows_x(),
    camera: Module._swl_crowd_camera_x(),
    track: [0, 1, 2].map((i) => Module._swl_crowd_track_point(i)),
    sensitivity: Module._swl_crowd_sensitivity(),
    limit: Module._swl_crowd_limit(),
  }));

// Steps the held game a frame at a time until `done(state, previous frame's state)` holds for the
// crowd; fails after `bound` frames without it.
async function stepUntil(page, done, bound, what) {
  let prev = await crowd(page);
  for (let i = 0; ; ++i) {
    if (i >= bound) throw new Error(`${what} within ${bound} frames: ${JSON.stringify(prev)}`);
    await step(page, 1);
    const s = await crowd(page);
    if (done(s, prev)) return s;
    prev = s;
  }
}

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
    await waitForLog(page, log, /^scene 1 loaded: Level1/);
    assert.equal(await page.locator('#error').isHidden(), true, 'the page shows an error');
    assert.equal(await page.locator('#loading').isHidden(), true, 'the loading bar stays up');
    // The picture at a place on the road rather than after a number of frames: a slow machine's
    // frames are long ones, so after a fixed count the crowd would stand further on, past gates
    // that change its size. The game is held while the picture is taken.
    await hold(page);
    const start = await crowd(page);
    await stepUntil(page, (s) => s.track[2] - start.track[2] > 6, 3600, 'the crowd did not run 6 m down the road');
    const seen = await look(page);
    await page.evaluate(() => Module.resumeMainLoop());
    t.diagnostic(`picture: ${(100 * seen.track).toFixed(1)}% track, ${(100 * seen.units).toFixed(2)}% crowd, ` +
                 `${(100 * seen.hud).toFixed(2)}% HUD captions in the top band`);
    assert.ok(seen.track > 0.15, `too little track in the picture (${(100 * seen.track).toFixed(1)}%)`);
    assert.ok(seen.units > 0.002, `no crowd in the picture (${(100 * seen.units).toFixed(2)}%)`);
    assert.ok(seen.hud > 0.002, `no HUD at the top of the picture (${(100 * seen.hud).toFixed(2)}%)`);

    // The bot taps through the menu, steers through the level and reports how it ended.
    await waitForLog(page, log, /^level 1 (won|lost) crowd \d+ money \d+$/);
    assert.ok(!log.some((l) => /page error|Aborted/.test(l)), log.join('\n'));
  } finally {
    await context.close();
  }
});

test('a finger dragged on the touch screen steers the crowd', async (t) => {
  const context = await browser.newContext(phone);
  try {
    const { page, log } = await openGame(context);
    await waitForLog(page, log, /^scene 1 loaded: Level1/);
    const size = await page.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(size, [780, 1688], 'the drawing buffer follows the device pixel ratio');
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
    // The game is held between the frames the test lets through (see `step`) from here on, so the
    // crowd covers the same track whatever the machine's frame rate: a slow machine's frames are
    // long ones (up to 0.1 s of game time), and the first enemy platform is some thirty metres down
    // the track, where a fight would take the steering.
    await hold(page);
    const before = await crowd(page);
    assert.ok(Number.isFinite(before.lead), `the game reports no crowd: ${JSON.stringify(before)}`);
    // A tap starts the run: the track point moves on. Each touch is read in the frame after it.
    await touch('touchStart', 195, 600);
    await step(page, 1);
    await touch('touchEnd');
    await stepUntil(page, (s) => Math.hypot(...s.track.map((v, i) => v - before.track[i])) > 0.01, 600,
                    'the run did not start after a tap');

    // One gesture: down, to the left, to the right. The game turns each frame's drag into a step;
    // the moves land in one frame here.
    const steps = 12;
    async function dragTo(fromX, toX) {
      for (let i = 1; i <= steps; ++i) await touch('touchMove', fromX + ((toX - fromX) * i) / steps, 600);
      await step(page, 1);
      const { lead } = await crowd(page);
      // The picture once the rows have caught up with the lead and the camera has come to rest
      // behind them (the finger rests meanwhile): both follow over several frames.
      const state = await stepUntil(
          page, (s, prev) => Math.abs(s.rows - s.lead) < 0.3 && Math.abs(s.camera - prev.camera) < 0.005, 600,
          'the rows and the camera did not settle');
      return { ...(await look(page)), lead, rows: state.rows };
    }
    const start = await crowd(page);
    await touch('touchStart', 195, 600);
    await step(page, 1);
    const left = await dragTo(195, 60);
    const right = await dragTo(60, 330);
    await touch('touchEnd');
    await step(page, 1);
    const end = await crowd(page);
    await page.evaluate(() => Module.resumeMainLoop());
    t.diagnostic(`track point from the first frame to the last: ${start.track.map((v) => v.toFixed(1))} to ` +
                 `${end.track.map((v) => v.toFixed(1))}, frames ${start.frame} to ${end.frame}`);
    t.diagnostic(`lead from the track point: ${start.lead.toFixed(2)} m at the start, ${left.lead.toFixed(2)} m ` +
                 `after the left drag, ${right.lead.toFixed(2)} m after the right one (rows at ` +
                 `${left.rows.toFixed(2)} and ${right.rows.toFixed(2)} m)`);
    // The picture shows the crowd after each drag. Where it stands across the road is read from the
    // game: the camera follows the crowd sideways, so the picture tells it only through the road's
    // perspective, and that by an amount no frame rate guarantees.
    t.diagnostic(`crowd centre from the road's: ${left.unitX.toFixed(3)} after the left drag, ${right.unitX.toFixed(3)} after the right one`);
    assert.ok(left.units > 0.001 && right.units > 0.001, 'the crowd is out of the picture');
    // The drags went to the game, not to the page: nothing scrolled or zoomed.
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1]);

    // The drags' direction, from the game. Its rule: each frame's drag, in screen widths, times the
    // sensitivity moves the lead, unless that step would take it to its limit or past it. Both
    // drags stay inside the limits taken whole, so the lead moves by their full span however the
    // moves fell into frames; half of it is the margin.
    const { sensitivity, limit } = start;
    const span = (fromX, toX) => (sensitivity * (toX - fromX)) / 390;
    assert.ok(Math.abs(start.lead + span(195, 60)) < limit && Math.abs(start.lead + span(195, 330)) < limit,
              `the drags reach the lead's limit (${limit} m) at a sensitivity of ${sensitivity}`);
    assert.ok(left.lead - start.lead <= 0.5 * span(195, 60),
              `the lead did not follow the finger to the left: from ${start.lead.toFixed(2)} to ${left.lead.toFixed(2)} m`);
    assert.ok(right.lead - left.lead >= 0.5 * span(60, 330),
              `the lead did not follow the finger to the right: from ${left.lead.toFixed(2)} to ${right.lead.toFixed(2)} m`);
  } finally {
    await context.close();
  }
});

test('a reload, offline, comes back to the level reached with the switches as they were', async () => {
  const context = await browser.newContext(phone);
  try {
    let { page, log } = await openGame(context);
    await waitForLog(page, log, /^scene 1 loaded: Level1/);
    const get = (key) => page.evaluate((k) => Module.ccall('swl_prefs_get_int', 'number', ['string', 'number'], [k, -1]), key);
    assert.equal(await get('TotalFinishedScenes'), -1, 'a new browser profile starts with an empty store');

    // What finishing levels and flipping the haptics switch write, through the game's own store.
    const persisted = await page.evaluate(() => Module.swlPersisted || 0);
    await page.evaluate(() => {
      for (const [k, v] of [['CurrentScene', 3], ['TotalFinishedScenes', 7], ['Haptic', 1]])
        Module.ccall('swl_prefs_set_int', null, ['string', 'number'], [k, v]);
    });
    await page.waitForFunction((n) => (Module.swlPersisted || 0) > n, persisted, { timeout: kStallMs });

    // The page's service worker has the game's files by now: the reload works without a network.
    assert.ok(await page.evaluate(async () => Boolean(await navigator.serviceWorker.ready)), 'no service worker');
    await context.setOffline(true);
    log.length = 0;
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.state === 'playing', null, { timeout: kStallMs });
    // The first scene takes the player to the level reached.
    await waitForLog(page, log, /^scene 3 loaded: Level3/);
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
    await page.locator('#error').waitFor({ state: 'visible', timeout: kStallMs });
    assert.match(await page.locator('#error-text').innerText(), /WebGL 2/);
    assert.equal(await page.evaluate(() => typeof Module), 'undefined', 'the game was loaded anyway');
  } finally {
    await context.close();
  }
});

test('on a touch screen the day\'s reward is collected and the shop opens and closes over the start menu', async (t) => {
  const context = await browser.newContext(phone);
  try {
    const { page, log } = await openGame(context);
    await waitForLog(page, log, /^scene 1 loaded: Level1/);
    const cdp = await context.newCDPSession(page);
    const touch = (type, x, y) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
    const tap = async (x, y) => {
      await touch('touchStart', x, y);
      await step(page, 1);
      await touch('touchEnd');
      await step(page, 3);
    };
    await hold(page);
    await step(page, 5);
    // Where the UI's elements are: its canvas is 1080 x 1920 units fitted whole into the screen.
    const W = 390, H = 844, s = Math.min(W / 1080, H / 1920);
    const white = async (x, y, half) => {
      const img = decodePng(await page.locator('#canvas').screenshot());
      const k = img.width / W;
      let n = 0, hit = 0;
      for (let py = Math.round((y - half) * k); py < (y + half) * k; ++py)
        for (let px = Math.round((x - half) * k); px < (x + half) * k; ++px) {
          const o = (py * img.width + px) * 4;
          ++n;
          if (img.rgba[o] > 235 && img.rgba[o + 1] > 235 && img.rgba[o + 2] > 235) ++hit;
        }
      return hit / n;
    };
    const before = await crowd(page);

    // The day's reward waits on a white card in the upper half; COLLECT takes it.
    const cardY = (160 + 250) * s;
    assert.ok((await white(W / 2 + 300 * s, cardY, 6)) > 0.8, 'no reward card over the start menu');
    await tap(W / 2 - 180 * s, (160 + 423) * s);
    await step(page, 70);
    assert.ok((await white(W / 2 + 300 * s, cardY, 6)) < 0.2, 'the reward card stayed after COLLECT');

    // The shop button opens the white panel (looked at in its bottom margin, over the road); its
    // close button shuts it; neither tap starts the level.
    const panelX = W / 2 + 420 * s, panelY = H / 2 + 850 * s;
    assert.ok((await white(panelX, panelY, 4)) < 0.2, 'the road is white before the shop opens');
    await tap(W / 2 - 250 * s, H - (470 + 14 + 68) * s);
    assert.ok((await white(panelX, panelY, 4)) > 0.8, 'the shop did not open');
    await tap(W / 2 + 460 * s, H / 2 - 850 * s);
    assert.ok((await white(panelX, panelY, 4)) < 0.2, 'the shop did not close');
    const after = await crowd(page);
    assert.deepEqual(after.track, before.track, 'a tap on the shop started the level');

    // A tap on the road starts it.
    await tap(195, 600);
    await stepUntil(page, (c) => Math.hypot(...c.track.map((v, i) => v - before.track[i])) > 0.01, 600,
                    'the run did not start after a tap on the road');
    await page.evaluate(() => Module.resumeMainLoop());
    assert.ok(!log.some((l) => /page error|Aborted/.test(l)), log.join('\n'));
  } finally {
    await context.close();
  }
});
