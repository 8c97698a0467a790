// The page around the game: the canvas, the splash picture and the loading bar while the game downloads,
// the data folder on IndexedDB, the page's hidden event, audio after the first touch, and the photo picker.
'use strict';

// The browser's SDL calls back into the game through the function table by this name, which this
// toolchain does not define for it.
function dynCall(signature, pointer, args) {
  return wasmTable.get(pointer).apply(null, args || []);
}

// The browser's SDL asks the page to resume its sound once the player touches the page (a newer
// toolchain supplies this itself).
function autoResumeAudioContext(context) {
  ['touchend', 'mousedown', 'keydown'].forEach(function (type) {
    window.addEventListener(type, function () { if (context.state === 'suspended') context.resume(); },
                            { capture: true, passive: true });
  });
}

var Module = (function () {
  var canvas = document.getElementById('canvas');
  var status = document.getElementById('status');
  var progress = document.getElementById('progress');
  var loading = document.getElementById('loading');
  var splash = document.getElementById('splash');
  var photo = document.getElementById('photo');
  var photoRow = document.getElementById('photo-row');
  var photoThumb = document.getElementById('photo-thumb');
  var photoFile = document.getElementById('photo-file');
  var started = performance.now();

  // The game's log, kept for whoever looks at the page (and for the browser tests).
  var log = [];
  function keep(text) {
    log.push(text);
    if (log.length > 2000) log.splice(0, log.length - 2000);
  }

  // The page's query gives the game's arguments: ?cols=3&rows=2&rotate starts with --cols 3 --rows 2 --rotate.
  var args = ['--data', '/data', '--assets', '/share/tessarine'];
  new URLSearchParams(location.search).forEach(function (value, key) {
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  // A share link (the page's address with a puzzle's description after "#") opens that puzzle, a room's
  // link (its code after "#room=") that room of play together. Either leaves the address once read, so
  // that a reload or a later start opens the game as usual.
  if (location.hash.indexOf('#puzzle=') === 0 || location.hash.indexOf('#room=') === 0) {
    args.push('--open', location.href);
    history.replaceState(history.state, '', location.pathname + location.search);
  }

  var m = {
    canvas: canvas,
    arguments: args,
    tessLog: log,
    tessFrames: 0,
    print: function (text) { keep(text); console.log(text); },
    printErr: function (text) { keep(text); console.warn(text); },
    // "Downloading data... (done/total)" while the first download runs.
    setStatus: function (text) {
      var match = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (match) {
        var done = Number(match[1]), total = Number(match[2]);
        progress.style.width = (total > 0 ? Math.round(100 * done / total) : 0) + '%';
        status.textContent = 'Loading ' + (done / 1048576).toFixed(1) + ' of ' + (total / 1048576).toFixed(1) + ' MB';
      } else if (text) {
        status.textContent = text;
      }
    },
    preRun: [function () {
      // The data folder (prefs and saved progress) lives in the browser's IndexedDB: read it before the
      // game starts.
      FS.mkdir('/data');
      FS.mount(IDBFS, {}, '/data');
      m.addRunDependency('data-folder');
      FS.syncfs(true, function (err) {
        if (err) console.warn('The game data could not be read from the browser: ' + err);
        m.removeRunDependency('data-folder');
      });
      // The splash picture the page shows is the game's own too: it goes into the game's data tree
      // rather than into the first download a second time.
      m.addRunDependency('splash-picture');
      fetch('splash.jpg').then(function (r) { return r.ok ? r.arrayBuffer() : Promise.reject(r.status); }).then(function (buffer) {
        FS.mkdirTree('/share/tessarine/pictures');
        FS.writeFile('/share/tessarine/pictures/splash.jpg', new Uint8Array(buffer));
      }).catch(function (e) { console.warn('The splash picture could not be read: ' + e); })
        .then(function () { m.removeRunDependency('splash-picture'); });
    }],
    // The player has looked at the splash while the game downloaded: the game starts at the menu.
    onRuntimeInitialized: function () {
      if (splash.complete && splash.naturalWidth > 0) args.push('--splash-shown');
    },
    postRun: [function () {
      loading.style.display = 'none';
      splash.classList.add('gone');
      setTimeout(function () { splash.remove(); }, 400);
      tellConnection();
      noteUpdate();
    }],
    // The game's frames and the time of the first one, for the browser tests and the frame-time script.
    postMainLoop: function () {
      m.tessFrames++;
      if (m.tessFrames === 1) m.tessFirstFrameMs = performance.now() - started;
    },
    onAbort: function (what) { status.textContent = 'The game stopped: ' + what; loading.style.display = 'block'; }
  };

  // A page gets no shutdown: the progress is saved and stored whenever it is hidden.
  // (Only once the game runs: a page may be hidden, or touched, while it still loads.)
  function hidden() { if (m.calledRun) m._tess_page_hidden(); }
  document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'hidden') hidden(); });
  window.addEventListener('pagehide', hidden);

  // The game's loop rests while nothing changes; input gets it going again at once.
  function wake() { if (m.calledRun) m._tess_page_wake(); }
  ['touchstart', 'touchmove', 'touchend', 'touchcancel', 'mousedown', 'mousemove', 'mouseup', 'wheel',
   'keydown', 'keyup', 'resize', 'focus'].forEach(function (type) {
    window.addEventListener(type, wake, { capture: true, passive: true });
  });

  // No pinch-zoom, double-tap zoom or scrolling by the browser: the game's own gestures use them.
  document.addEventListener('gesturestart', function (e) { e.preventDefault(); });
  document.addEventListener('touchmove', function (e) { if (e.target === canvas) e.preventDefault(); }, { passive: false });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // The game shows the photo button where the chooser wants it, centred on a point given as shares of
  // the canvas from its top left (a negative one hides it), as high as the line it stands in (a share of
  // the canvas's height) so that it stays off the lines around; beside it the picked photo, small, while
  // it is the chooser's picture.
  m.tessPlacePhoto = function (x, y, height, inUse) {
    if (x < 0 || y < 0) { photoRow.classList.remove('shown'); return; }
    var box = canvas.getBoundingClientRect();
    var h = Math.max(16, Math.floor(height * box.height));
    photoRow.style.left = (box.left + x * box.width) + 'px';
    photoRow.style.top = (box.top + y * box.height) + 'px';
    photoRow.style.height = h + 'px';
    photo.style.fontSize = Math.min(15, Math.round(h * 0.7)) + 'px';
    photoThumb.style.display = inUse && photoThumb.src ? 'block' : 'none';
    photoRow.classList.add('shown');
  };

  // A photo from the device becomes the chooser's picture.
  photo.addEventListener('click', function () { photoFile.click(); });
  photoFile.addEventListener('change', function () {
    var file = photoFile.files && photoFile.files[0];
    if (!file) return;
    if (photoThumb.src) URL.revokeObjectURL(photoThumb.src);
    photoThumb.src = URL.createObjectURL(file);
    file.arrayBuffer().then(function (buffer) {
      var name = '/photos/' + file.name.replace(/[^A-Za-z0-9._-]/g, '_');
      try { FS.mkdir('/photos'); } catch (e) { /* there already */ }
      FS.writeFile(name, new Uint8Array(buffer));
      m.ccall('tess_photo_picked', null, ['string'], [name]);
      photoFile.value = '';
    });
  });
  // The back gesture (the browser's history back) goes back one screen in the game: below the first
  // screen the page keeps one history entry of its own, which a back takes and the page puts back
  // while the game is still below its first screen.
  var atFirstScreen = true, entry = false;
  function keepEntry() {
    if (atFirstScreen || entry) return;
    history.pushState({ tessarine: true }, '');
    entry = true;
  }
  window.addEventListener('popstate', function () {
    entry = false;
    if (m.calledRun) m._tess_page_back();
    setTimeout(keepEntry, 250);
  });

  // The screen stays awake while a puzzle is in play (the browser lets go of it when the page is hidden).
  var awake = false, lock = null;
  function keepAwake() {
    if (!navigator.wakeLock) return;
    if (awake && !lock && document.visibilityState === 'visible') {
      lock = navigator.wakeLock.request('screen').then(function (held) {
        held.addEventListener('release', function () { lock = null; m.tessAwake = false; });
        m.tessAwake = true;
        if (!awake) held.release();
        return held;
      }, function () { lock = null; });
    } else if (!awake && lock) {
      lock.then(function (held) { if (held) held.release(); });
      lock = null;
      m.tessAwake = false;
    }
  }
  document.addEventListener('visibilitychange', keepAwake);

  // The game tells which scene runs and whether a puzzle is in play.
  m.tessState = function (scene, playing) {
    atFirstScreen = !scene || /(^|\/)(Menu|Splash)$/.test(scene);
    keepEntry();
    awake = playing;
    keepAwake();
  };

  // Offline, the game marks the levels whose pictures the page has not kept.
  var base = new URL('./', location.href).href;
  function tellConnection() {
    function tell(online, kept) {
      if (m.calledRun) m.ccall('tess_connection', null, ['number', 'string'], [online ? 1 : 0, kept.join('\n')]);
    }
    // The browser's own word on the connection is often wrong (a network without the internet): the
    // server has the last word, asked for a file the service worker never answers for.
    var reachable = navigator.onLine ? fetch('service-worker.js', { method: 'HEAD', cache: 'no-store' })
                                         .then(function (r) { return r.ok; }, function () { return false; })
                                     : Promise.resolve(false);
    var kept = window.caches ? caches.open('tessarine-pictures').then(function (cache) { return cache.keys(); })
                                 .then(function (keys) { return keys.map(function (r) { return r.url.slice(base.length).split('?')[0]; }); },
                                       function () { return []; })
                             : Promise.resolve([]);
    Promise.all([reachable, kept]).then(function (both) { tell(both[0], both[1]); });
  }
  window.addEventListener('online', tellConnection);
  window.addEventListener('offline', tellConnection);

  // A short note when this start runs a new version of the game.
  function noteUpdate() {
    fetch('version.txt').then(function (r) { return r.ok ? r.text() : ''; }).then(function (text) {
      var version = text.trim(), last = null;
      try { last = localStorage.getItem('tessarine-version'); localStorage.setItem('tessarine-version', version); } catch (e) { /* none */ }
      if (!version || !last || last === version) return;
      var note = document.getElementById('note');
      note.textContent = 'Updated';
      note.classList.add('shown');
      setTimeout(function () { note.classList.remove('shown'); }, 6000);
    }, function () { /* no version to compare */ });
  }
  return m;
})();

// The game is kept on the device by its service worker (service-worker.js). A new version found in the
// background waits until no page of the game is open, and so runs from the next start of the game on.
(function () {
  if (window.isSecureContext && navigator.serviceWorker)
    navigator.serviceWorker.register('service-worker.js').catch(function (e) { console.warn('The game cannot be kept on this device: ' + e); });
  ['tessarine-data.js', 'tessarine.js'].forEach(function (src) {
    var script = document.createElement('script');
    script.src = src;
    script.async = false;  // the first download's script first: it hands the engine its data
    document.body.appendChild(script);
  });
})();
