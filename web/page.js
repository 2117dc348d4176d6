// The page around the game: checks for WebGL 2, loads the WebAssembly module and the game's files
// with a progress bar, passes the address's options to the game, shows errors on the page and
// registers the service worker that keeps the game playable offline.
'use strict';

(function () {
  const loading = document.getElementById('loading');
  const barFill = document.getElementById('bar-fill');
  const loadingText = document.getElementById('loading-text');
  const canvas = document.getElementById('canvas');

  function showError(text) {
    loading.hidden = true;
    document.getElementById('error-text').textContent = text;
    document.getElementById('error').hidden = false;
    document.title = 'Swarmline: error';
  }

  // Options from the address, for testing and measuring: ?autoplay=1 lets the steering bot play,
  // ?level=N starts in scene N (and the screen names that level), ?seed=N seeds the game's generator, ?units=N sizes the crowd.
  function gameArguments() {
    const q = new URLSearchParams(window.location.search);
    const args = [];
    const flag = (v) => v !== null && v !== '0' && v !== 'false';
    if (flag(q.get('autoplay'))) args.push('--autoplay');
    for (const name of ['level', 'seed', 'units', 'frames']) {
      const v = q.get(name);
      if (v !== null && /^[0-9]{1,9}$/.test(v)) args.push('--' + name, v);
    }
    return args;
  }

  const probe = document.createElement('canvas');
  if (!probe.getContext('webgl2')) {
    showError('This browser does not offer WebGL 2, which the game needs to draw. ' +
              'Use a current Chrome, Firefox, Safari or Edge, and check that hardware ' +
              'acceleration is not switched off.');
    return;
  }

  // Progress: the WebAssembly module and the data package, by bytes as they arrive.
  const progress = { wasm: [0, 0], data: [0, 0] };
  function showProgress() {
    const done = progress.wasm[0] + progress.data[0];
    const total = Math.max(progress.wasm[1], 1) + Math.max(progress.data[1], 1);
    const pct = Math.min(100, Math.round((100 * done) / total));
    barFill.style.width = pct + '%';
    loading.setAttribute('aria-valuenow', String(pct));
    loadingText.textContent = pct < 100 ? 'Loading… ' + pct + '%' : 'Starting…';
  }

  async function fetchWithProgress(url, slot) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    const total = Number(response.headers.get('Content-Length')) || 0;
    progress[slot][1] = total;
    if (!response.body || !total) {
      const buffer = await response.arrayBuffer();
      progress[slot] = [buffer.byteLength, buffer.byteLength];
      showProgress();
      return buffer;
    }
    const reader = response.body.getReader();
    const bytes = new Uint8Array(total);
    let at = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (at + value.length > bytes.length) throw new Error(url + ': longer than announced');
      bytes.set(value, at);
      at += value.length;
      progress[slot][0] = at;
      showProgress();
    }
    return bytes.buffer.slice(0, at);
  }

  window.Module = {
    canvas: canvas,
    arguments: gameArguments(),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    swlShowError: showError,
    swlStarted: () => {
      loading.hidden = true;
      canvas.focus();
      document.body.dataset.state = 'playing';
    },
    // The data package reports its download through setStatus ("... (loaded/total)").
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) {
        progress.data = [Number(m[1]), Number(m[2])];
        showProgress();
      }
    },
    instantiateWasm: (imports, receive) => {
      fetchWithProgress('swarmline.wasm', 'wasm')
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => receive(result.instance, result.module))
        .catch((e) => showError('The game could not be loaded: ' + e.message));
      return {};
    },
    onAbort: (what) => showError('The game stopped with an error: ' + what),
  };
  window.addEventListener('error', (e) => {
    if (document.body.dataset.state !== 'playing') showError('The game could not start: ' + e.message);
  });

  // A context menu or a double-tap zoom would take the finger away from the game.
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());

  const script = document.createElement('script');
  script.src = 'swarmline.js';
  script.onerror = () => showError('The game could not be loaded (swarmline.js is missing).');
  document.body.appendChild(script);

  // Installed on a home screen, the game keeps its files; in a plain tab this caches them too.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy: ' + e));
    });
  }
  // Standalone (installed) pages may hold the screen upright themselves.
  if (window.matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches &&
      screen.orientation && screen.orientation.lock) {
    screen.orientation.lock('portrait').catch(() => {});
  }
})();
