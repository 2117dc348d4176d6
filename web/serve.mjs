// Serves the built site as static files on the loopback address (or the one given), for
// scripts/web.sh and the browser tests. Prints "serving DIR on http://HOST:PORT/" once listening.
//
//   node web/serve.mjs DIR [PORT] [HOST]      (PORT 0 or missing: any free port)
import { createServer } from 'node:http';
import { promises as fs } from 'node:fs';
import { pipeline } from 'node:stream';
import path from 'node:path';

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 0);
const host = process.argv[4] || '127.0.0.1';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};

// The folder's own real path: a file is served only when its real path (links resolved) lies
// under it, so a link planted in the site cannot hand out a file from elsewhere.
const realRoot = await fs.realpath(root);
const inside = (p) => p === realRoot || p.startsWith(realRoot + path.sep);

// Opens a regular file inside the site; a folder gives its index.html. Null for anything else.
async function openInside(file) {
  for (let hop = 0; hop < 2; hop += 1) {
    const real = await fs.realpath(file);
    if (!inside(real)) return null;
    const handle = await fs.open(real, 'r');
    const st = await handle.stat();
    if (st.isFile()) return { handle, st, real };
    await handle.close();
    if (!st.isDirectory()) return null;
    file = path.join(real, 'index.html');
  }
  return null;
}

const server = createServer(async (req, res) => {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  let rel;
  try {
    rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  } catch {
    res.writeHead(400).end();
    return;
  }
  // Only files inside the site folder: the resolved path must stay under it.
  const file = path.resolve(root, '.' + path.posix.normalize('/' + rel));
  if (file !== root && !file.startsWith(root + path.sep)) {
    res.writeHead(403).end();
    return;
  }
  let opened = null;
  try {
    opened = await openInside(file);
  } catch {
    opened = null;
  }
  if (!opened) {
    if (!res.headersSent && !res.destroyed) res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  const { handle, st, real } = opened;
  if (res.destroyed) {
    await handle.close().catch(() => {});
    return;
  }
  res.writeHead(200, {
    'Content-Type': types[path.extname(real)] || 'application/octet-stream',
    'Content-Length': st.size,
    // The service worker keeps the offline copy; the server itself lets every load revalidate.
    'Cache-Control': 'no-cache',
  });
  if (req.method === 'HEAD') {
    await handle.close().catch(() => {});
    res.end();
    return;
  }
  // pipeline closes the file when the download ends, fails or is abandoned by the client, so an
  // aborted load (a phone reloading the page) leaves no descriptor behind.
  pipeline(handle.createReadStream(), res, () => {});
});

// A broken or hostile connection ends that connection, never the server.
server.on('clientError', (err, socket) => socket.destroy());
server.on('error', (err) => {
  console.error(`serve: ${err.message}`);
  process.exit(1);
});

server.listen(port, host, () => {
  const a = server.address();
  const shown = a.family === 'IPv6' ? `[${a.address}]` : a.address;
  console.log(`serving ${root} on http://${shown}:${a.port}/`);
});
for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => server.close(() => process.exit(0)));
