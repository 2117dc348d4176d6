// Frame time of the browser build in headless Chromium beside the native build's, in one run, and
// the sizes of what the page downloads. A measurement, not a test.
//
//   node bench/web/frame-time.mjs [NATIVE_BINARY]
//     NATIVE_BINARY: the desktop executable (default build/release/app/swarmline)
//   SWL_WEB_SITE: the built site (default build/web/site); CHROMIUM: the browser (default: on PATH)
//
// Browser: mean time inside the game's frame (World::Tick: simulation and the renderer's WebGL
// calls) over 5 s of level 1 with the bot steering, at each crowd size, and the frames the page
// reached per second. Native: the same frames headless (no drawing) and offscreen with Mesa's
// llvmpipe, per frame from whole-process timings of a long and a short run (their difference
// leaves start-up out).
import { spawn, execFileSync } from 'node:child_process';
import { readdirSync, statSync, readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.resolve(process.env.SWL_WEB_SITE || path.join(root, 'build/web/site'));
const native = path.resolve(process.argv[2] || path.join(root, 'build/release/app/swarmline'));
const require = createRequire(path.join(root, 'tests/web/package.json'));
const { chromium } = require('playwright-core');
const sizes = [100, 1000];

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

async function serve() {
  const server = spawn(process.execPath, [path.join(root, 'web/serve.mjs'), site, '0', '127.0.0.1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const origin = await new Promise((resolve) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /on (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve(m[1]);
    });
  });
  return { server, origin };
}

async function browserFrames(browser, origin, units) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  await page.goto(`${origin}/?autoplay=1&units=${units}`);
  await page.waitForFunction(() => document.body.dataset.state === 'playing', null, { timeout: 120_000 });
  await page.waitForTimeout(3000);
  await page.evaluate(() => Module._swl_reset_tick_stats());
  const f0 = await page.evaluate(() => Module._swl_frames());
  const t0 = Date.now();
  await page.waitForTimeout(5000);
  const [tick, f1] = await page.evaluate(() => [Module._swl_mean_tick_ms(), Module._swl_frames()]);
  const fps = ((f1 - f0) * 1000) / (Date.now() - t0);
  const crowd = log.filter((l) => /^crowd \d+$/.test(l)).pop() || 'crowd ?';
  await context.close();
  return { tick, fps, crowd };
}

function wall(args, env = {}) {
  const start = process.hrtime.bigint();
  execFileSync(native, args, { stdio: 'ignore', env: { ...process.env, ...env } });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function nativeFrames(units) {
  const base = ['--autoplay', '--units', String(units), '--seed', '1'];
  const headless = (wall([...base, '--headless', '--frames', '660']) - wall([...base, '--headless', '--frames', '60'])) / 600;
  const env = { LP_NUM_THREADS: '2' };
  const shot = ['--screenshot', '/tmp/swl-bench.png', '--width', '780', '--height', '1688'];
  const drawn = (wall([...base, ...shot, '--frames', '330'], env) - wall([...base, ...shot, '--frames', '30'], env)) / 300;
  return { headless, drawn };
}

function siteSizes() {
  const files = readdirSync(site).filter((f) => statSync(path.join(site, f)).isFile());
  let raw = 0, gz = 0;
  for (const f of files) {
    const bytes = readFileSync(path.join(site, f));
    raw += bytes.length;
    gz += gzipSync(bytes, { level: 9 }).length;
  }
  const wasm = readFileSync(path.join(site, 'swarmline.wasm'));
  return { files: files.length, raw, gz, wasm: wasm.length, wasmGz: gzipSync(wasm, { level: 9 }).length };
}

const { server, origin } = await serve();
const isRoot = process.getuid?.() === 0;
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  headless: true,
  chromiumSandbox: !isRoot,
  args: ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
         '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
});
try {
  const ms = (v) => v.toFixed(2).padStart(7);
  console.log('units | browser tick ms | browser fps | native headless ms | native llvmpipe ms | crowd at the end (browser)');
  for (const units of sizes) {
    const b = await browserFrames(browser, origin, units);
    const n = nativeFrames(units);
    console.log(`${String(units).padStart(5)} | ${ms(b.tick)}         | ${b.fps.toFixed(1).padStart(6)}      | ${ms(n.headless)}            | ${ms(n.drawn)}            | ${b.crowd}`);
  }
  const s = siteSizes();
  console.log(`swarmline.wasm: ${s.wasm} bytes (${s.wasmGz} gzipped); the page downloads ${s.files} files, ` +
              `${s.raw} bytes (${s.gz} gzipped)`);
} finally {
  await browser.close();
  server.kill();
}
