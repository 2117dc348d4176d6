// The page server on its own (no browser): it keeps no descriptor for an abandoned download, and it
// serves nothing a link planted in the site points at outside it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, symlinkSync, mkdirSync, readdirSync } from 'node:fs';
import { request } from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
let server;
let base;
let site;
let outside;

before(async () => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'swl-serve-'));
  site = path.join(dir, 'site');
  mkdirSync(site);
  outside = path.join(dir, 'secret.txt');
  writeFileSync(outside, 'not for the network\n');
  writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>page</title>\n');
  // Large enough that a download is still running when the client walks away.
  writeFileSync(path.join(site, 'big.data'), Buffer.alloc(8 << 20, 7));
  symlinkSync(outside, path.join(site, 'planted.txt'));
  symlinkSync(dir, path.join(site, 'up'));
  symlinkSync('index.html', path.join(site, 'alias.html'));
  // A small descriptor limit, so that a leak of one per download shows within the drill.
  server = spawn('bash', ['-c', 'ulimit -n 256 && exec "$0" "$@"', process.execPath,
    path.join(root, 'web/serve.mjs'), site, '0', '127.0.0.1'], { stdio: ['ignore', 'pipe', 'pipe'] });
  base = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = /on (http:\/\/\S+)/.exec(text);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`server ended with ${code}`)));
  });
});

after(() => server?.kill('SIGTERM'));

function get(url) {
  return new Promise((resolve, reject) => {
    const req = request(url, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

// Starts a download of the big file and drops the connection as soon as the first bytes arrive.
function abandon(url) {
  return new Promise((resolve) => {
    const req = request(url, (res) => {
      res.once('data', () => { req.destroy(); resolve(); });
      res.on('error', () => resolve());
    });
    req.on('error', () => resolve());
    req.end();
  });
}

function openDescriptors(pid) {
  try {
    return readdirSync(`/proc/${pid}/fd`).length;
  } catch {
    return -1;
  }
}

test('thousands of abandoned downloads leave the server answering, with no descriptor kept', async () => {
  const start = (await get(base)).status;
  assert.equal(start, 200);
  const pid = server.pid;
  for (let round = 0; round < 30; round += 1) {
    await Promise.all(Array.from({ length: 100 }, () => abandon(`${base}big.data`)));
  }
  const page = await get(base);
  assert.equal(page.status, 200, 'the page loads after 3,000 abandoned downloads');
  assert.match(page.body, /<title>page<\/title>/);
  // Descriptors are closed when the server sees each connection end; wait for that state, not a time
  // (the bound is met only by a server that never closes them: a loaded two-core machine is slow).
  let open = openDescriptors(pid);
  for (const until = Date.now() + 120_000; open > 64 && Date.now() < until; ) {
    await new Promise((r) => setTimeout(r, 25));
    open = openDescriptors(pid);
  }
  assert.ok(open >= 0 && open <= 64, `the server holds ${open} descriptors after the drill`);
});

test('a link in the site that leads outside it is not followed; one that stays inside is', async () => {
  assert.equal((await get(`${base}planted.txt`)).status, 404);
  assert.equal((await get(`${base}up/secret.txt`)).status, 404);
  const alias = await get(`${base}alias.html`);
  assert.equal(alias.status, 200);
  assert.match(alias.body, /<title>page<\/title>/);
});
