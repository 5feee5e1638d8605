// The page that runs a published course: it loads the course's files into
// the virtual PC's disk, starts the lesson (lectern.js), draws its screen on
// the canvas, hands it the student's keys, sounds its speaker and keeps
// what it writes in the browser's storage (IndexedDB), per course.
'use strict';

(() => {
  const LESSON_DIR = '/lesson';   // the lesson's disk, its working directory
  const OUTPUT_DIR = '/output';   // printer output, beside the disk
  const CURSOR_BLINK_MS = 267;    // a PC cursor: 16 frames on, 16 off at 60 Hz

  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), keys = $('keys');
  const context = canvas.getContext('2d');

  const state = { running: false, exitCode: null };
  let module = null;
  let course = null;
  let lessonName = '';

  // --- status and messages ---
  function setStatus(text) { $('status').textContent = text; }
  function showMessage(text) {
    const message = $('message');
    message.textContent = text;
    message.hidden = !text;
  }

  // --- the screen ---
  // The frame as the virtual PC renders it, one canvas pixel per screen
  // pixel; the visible canvas is that frame blown up by whole factors and
  // shown in the largest 4:3 box the page has room for.
  const frameCanvas = document.createElement('canvas');
  const frameContext = frameCanvas.getContext('2d');
  let cursor = null;
  let cursorOn = true;
  let scaleX = 1, scaleY = 1;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const roomW = stage.clientWidth, roomH = stage.clientHeight;
    const boxH = Math.max(1, Math.min(roomH, Math.floor(roomW * 3 / 4)));
    const boxW = Math.floor(boxH * 4 / 3);
    canvas.style.width = boxW + 'px';
    canvas.style.height = boxH + 'px';
    canvas.style.left = Math.floor((roomW - boxW) / 2) + 'px';
    // At the top, where an on-screen keyboard leaves it in sight.
    canvas.style.top = '0px';
    const w = frameCanvas.width || 640, h = frameCanvas.height || 400;
    scaleX = Math.max(1, Math.floor(boxW * ratio / w));
    scaleY = Math.max(1, Math.floor(boxH * ratio / h));
    if (canvas.width !== w * scaleX || canvas.height !== h * scaleY) {
      canvas.width = w * scaleX;
      canvas.height = h * scaleY;
    }
    paint();
  }

  function paint() {
    if (!frameCanvas.width) return;
    context.imageSmoothingEnabled = false;
    context.drawImage(frameCanvas, 0, 0, canvas.width, canvas.height);
    if (cursor && cursorOn) {
      const cellW = frameCanvas.width / cursor.columns, cellH = frameCanvas.height / cursor.rows;
      const rgb = cursor.rgb;
      context.fillStyle = `rgb(${(rgb >> 16) & 255},${(rgb >> 8) & 255},${rgb & 255})`;
      context.fillRect(Math.round(cursor.column * cellW * scaleX), (cursor.row * cellH + cursor.first) * scaleY,
                       Math.round(cellW * scaleX), (cursor.last - cursor.first + 1) * scaleY);
    }
  }

  // Marks on the page's performance timeline, for benchmarks and the
  // browser's own profiler: the first frame, the lesson's start and end.
  let framesShown = 0;

  function showFrame(rgb, width, height, cursorInfo) {
    if (framesShown++ === 0) performance.mark('lectern-first-frame');
    if (frameCanvas.width !== width || frameCanvas.height !== height) {
      frameCanvas.width = width;
      frameCanvas.height = height;
    }
    const image = frameContext.createImageData(width, height);
    const rgba = image.data;
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      rgba[j] = rgb[i];
      rgba[j + 1] = rgb[i + 1];
      rgba[j + 2] = rgb[i + 2];
      rgba[j + 3] = 255;
    }
    frameContext.putImageData(image, 0, 0);
    cursor = cursorInfo && cursorInfo.columns > 0 ? cursorInfo : null;
    cursorOn = true;
    layout();
  }

  setInterval(() => {
    if (!cursor || !state.running) return;
    cursorOn = !cursorOn;
    paint();
  }, CURSOR_BLINK_MS);
  new ResizeObserver(layout).observe(stage);

  // --- waiting: the lesson sleeps until a key comes or its time is up ---
  let wake = null;
  const turn = new MessageChannel();
  const turnWaiters = [];
  turn.port1.onmessage = () => { const resolve = turnWaiters.shift(); if (resolve) resolve(); };

  function sleep(timeoutMs) {
    if (timeoutMs === 0) {
      // A turn of the browser's event loop without the clamping of timers.
      return new Promise((resolve) => { turnWaiters.push(resolve); turn.port2.postMessage(0); });
    }
    saveSoon();
    return new Promise((resolve) => {
      let timer = null;
      wake = () => {
        wake = null;
        if (timer !== null) clearTimeout(timer);
        resolve();
      };
      if (timeoutMs > 0) timer = setTimeout(wake, timeoutMs);
    });
  }

  function keyArrived() { if (wake) wake(); }

  // --- keys ---
  const MODIFIERS = { shift: 1, ctrl: 2, alt: 4, meta: 8 };
  function modifiersOf(event) {
    return (event.shiftKey ? MODIFIERS.shift : 0) | (event.ctrlKey ? MODIFIERS.ctrl : 0) |
           (event.altKey ? MODIFIERS.alt : 0) | (event.metaKey ? MODIFIERS.meta : 0);
  }

  // The lesson's functions are called directly: they run while it sleeps,
  // which ccall's handling of asynchronous calls does not allow for.
  function withStrings(texts, call) {
    const pointers = texts.map((text) => {
      const size = module.lengthBytesUTF8(text) + 1;
      const pointer = module._malloc(size);
      module.stringToUTF8(text, pointer, size);
      return pointer;
    });
    try {
      return call(...pointers);
    } finally {
      pointers.forEach((pointer) => module._free(pointer));
    }
  }
  const typeKey = (key, code, modifiers) => withStrings([key, code], (k, c) => module._lectern_key(k, c, modifiers));
  const typeText = (text) => withStrings([text], (t) => module._lectern_text(t));

  document.addEventListener('keydown', (event) => {
    startAudio();
    if (!module || !state.running || event.isComposing) return;
    if ($('files-dialog').open) return;
    const target = event.target;
    if (target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
    const taken = typeKey(event.key, event.code, modifiersOf(event));
    if (taken) {
      event.preventDefault();
      keyArrived();
    }
  });

  // On-screen keyboards and input methods send text rather than key events.
  keys.addEventListener('input', (event) => {
    if (module && state.running) {
      if (event.inputType === 'deleteContentBackward') {
        typeKey('Backspace', 'Backspace', 0);
      } else if (event.inputType === 'insertLineBreak') {
        typeKey('Enter', 'Enter', 0);
      } else if (event.data) {
        typeText(event.data);
      }
      keyArrived();
    }
    keys.value = '';
  });
  keys.addEventListener('keydown', (event) => {
    // Enter on an on-screen keyboard arrives as a key, not as input.
    if (event.key === 'Enter') keys.value = '';
  });

  // A tap or click on the screen brings up the on-screen keyboard of a
  // phone or tablet, and gives the page the keyboard's focus.
  // (On the click, after the press has moved the focus where it goes.)
  stage.addEventListener('pointerdown', startAudio);
  stage.addEventListener('click', () => keys.focus({ preventScroll: true }));

  // --- the speaker ---
  // Browsers let a page sound only after the student has touched it, so
  // the audio starts at the first key or click; a tone already sounding
  // then starts too.
  let audio = null, oscillator = null, gain = null, toneHz = 0;
  function startAudio() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
      return;
    }
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    audio = new AudioContextClass();
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    gain = audio.createGain();
    gain.gain.value = 0;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    tone(toneHz);
  }
  function tone(frequencyHz) {
    toneHz = frequencyHz;
    if (!audio) return;
    const now = audio.currentTime;
    if (frequencyHz > 0) {
      oscillator.frequency.setValueAtTime(Math.min(frequencyHz, audio.sampleRate / 2), now);
      gain.gain.setValueAtTime(0.08, now);
    } else {
      gain.gain.setValueAtTime(0, now);
    }
  }

  // --- storage: what the lesson writes stays with the student ---
  const DB_NAME = 'lectern', STORE = 'files';
  let database = null;
  const savedStamps = new Map();  // path -> the file's time stamp when last stored or loaded

  function openDatabase() {
    return new Promise((resolve) => {
      if (!window.indexedDB) { resolve(null); return; }
      const request = indexedDB.open(DB_NAME, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE, { keyPath: ['course', 'name'] });
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);  // private windows may refuse: the lesson runs all the same
    });
  }
  function courseKey() {
    // Courses published side by side on one site keep their files apart.
    return new URL('.', location.href).pathname + '|' + (course.id || course.title || '');
  }
  function storedFiles() {
    return new Promise((resolve) => {
      if (!database) { resolve([]); return; }
      const key = courseKey();
      const request = database.transaction(STORE).objectStore(STORE)
        .getAll(IDBKeyRange.bound([key, ''], [key, '\uffff']));
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve([]);
    });
  }
  function storeFile(name, data) {
    return new Promise((resolve) => {
      if (!database) { resolve(); return; }
      const transaction = database.transaction(STORE, 'readwrite');
      transaction.objectStore(STORE).put({ course: courseKey(), name, data, time: Date.now() });
      transaction.oncomplete = transaction.onerror = () => resolve();
    });
  }
  function forgetFiles() {
    return new Promise((resolve) => {
      if (!database) { resolve(); return; }
      const key = courseKey();
      const transaction = database.transaction(STORE, 'readwrite');
      transaction.objectStore(STORE).delete(IDBKeyRange.bound([key, ''], [key, '\uffff']));
      transaction.oncomplete = transaction.onerror = () => resolve();
    });
  }

  // Every file under `dir`, as [path, name relative to the disk].
  function listFiles(dir, prefix, out) {
    for (const entry of module.FS.readdir(dir)) {
      if (entry === '.' || entry === '..') continue;
      const path = dir + '/' + entry;
      const stat = module.FS.stat(path);
      if (module.FS.isDir(stat.mode)) listFiles(path, prefix + entry + '/', out);
      else out.push([path, prefix + entry, stat.mtime.getTime()]);
    }
    return out;
  }
  function allFiles() {
    return listFiles(LESSON_DIR, '', []).concat(
      listFiles(OUTPUT_DIR, '', []).map(([path, name, time]) => [path, '>' + name, time]));
  }

  let saving = null, saveAgain = false;
  async function saveChanged() {
    if (saving) { saveAgain = true; return saving; }
    saving = (async () => {
      do {
        saveAgain = false;
        for (const [path, name, time] of allFiles()) {
          if (savedStamps.get(path) === time) continue;
          savedStamps.set(path, time);
          await storeFile(name, module.FS.readFile(path));
        }
      } while (saveAgain);
    })();
    try { await saving; } finally { saving = null; }
  }
  let saveTimer = null;
  function saveSoon() {
    if (!module || saveTimer !== null) return;
    saveTimer = setTimeout(() => { saveTimer = null; saveChanged(); }, 50);
  }
  document.addEventListener('visibilitychange', () => { if (module) saveChanged(); });

  // The name a stored record is shown and downloaded under.
  const displayName = (name) => (name.startsWith('>') ? name.slice(1) : name);

  async function showFiles() {
    await saveChanged();
    const list = $('files-list');
    list.textContent = '';
    const files = await storedFiles();
    if (!files.length) {
      const item = document.createElement('li');
      item.textContent = 'None yet.';
      list.append(item);
    }
    for (const file of files) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([file.data], { type: 'application/octet-stream' }));
      link.download = displayName(file.name).replace(/\//g, '_');
      link.textContent = displayName(file.name);
      item.append(link, ` (${file.data.length} bytes)`);
      list.append(item);
    }
    if (files.length) {
      const item = document.createElement('li');
      const forget = document.createElement('button');
      forget.textContent = 'Forget these files and start afresh';
      forget.addEventListener('click', async () => {
        if (!confirm('Delete the files this lesson wrote, in this browser?')) return;
        await forgetFiles();
        location.reload();
      });
      item.append(forget);
      list.append(item);
    }
    $('files-dialog').showModal();
  }

  // --- buttons ---
  function refocus() { keys.focus({ preventScroll: true }); }
  $('restart').addEventListener('click', async () => {
    if (module) await saveChanged();
    location.reload();
  });
  $('files').addEventListener('click', () => { showFiles(); });
  $('shot').addEventListener('click', () => {
    if (!frameCanvas.width) return;
    frameCanvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = (lessonName || 'lesson') + '.png';
      link.click();
    }, 'image/png');
    refocus();
  });
  $('full').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    refocus();
  });
  $('files-dialog').addEventListener('close', refocus);

  // --- what the lesson tells the page ---
  let stdoutText = '';
  function writeStdout(bytes) {
    stdoutText += String.fromCharCode(...bytes);
    showMessage(stdoutText.trim());
  }
  function ended(exitCode) {
    performance.mark('lectern-end');
    state.running = false;
    state.exitCode = exitCode;
    cursor = null;
    paint();
    setStatus(exitCode === 0 ? 'The lesson has ended.' : `The lesson has ended (exit status ${exitCode}).`);
    saveChanged();
  }

  // --- loading the course ---
  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }
  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = url;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`cannot load ${url}`));
      document.head.append(script);
    });
  }
  function makeDirs(FS, path) {
    let dir = '';
    for (const part of path.split('/').slice(0, -1)) {
      dir += '/' + part;
      try { FS.mkdir(dir); } catch (error) { /* there already */ }
    }
  }

  async function start() {
    const response = await fetch('course.json');
    if (!response.ok) throw new Error('this folder holds no course (course.json): publish one with pixtool publish');
    course = await response.json();
    const wanted = new URLSearchParams(location.search).get('lesson');
    lessonName = wanted || course.lesson;
    document.title = (course.title ? course.title + ' – ' : '') + lessonName;
    const [files, db] = await Promise.all([
      Promise.all(course.files.map((name) => fetchBytes('course/' + name.split('/').map(encodeURIComponent).join('/'))
        .then((data) => [name, data]))),
      openDatabase(),
      loadScript('lectern.js'),
    ]);
    database = db;
    const stored = await storedFiles();
    module = await window.createLectern({
      page: { showFrame, sleep, writeStdout, ended, tone },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      preRun: [(m) => {
        const FS = m.FS;
        FS.mkdir(LESSON_DIR);
        FS.mkdir(OUTPUT_DIR);
        for (const [name, data] of files) {
          makeDirs(FS, LESSON_DIR.slice(1) + '/' + name);
          FS.writeFile(LESSON_DIR + '/' + name, data);
        }
        for (const file of stored) {
          const path = file.name.startsWith('>') ? OUTPUT_DIR + '/' + file.name.slice(1) : LESSON_DIR + '/' + file.name;
          makeDirs(FS, path.slice(1));
          FS.writeFile(path, file.data);
        }
        // The printer's file is there from the start, so that it counts as
        // written only once the lesson prints.
        try { FS.stat(OUTPUT_DIR + '/printer.txt'); } catch (error) { FS.writeFile(OUTPUT_DIR + '/printer.txt', ''); }
        FS.chdir(LESSON_DIR);
        if (course.pixKey) m.ENV.LECTERN_PIX_KEY = course.pixKey;
      }],
    });
    for (const [path, , time] of allFiles()) savedStamps.set(path, time);
    state.running = true;
    setStatus(`${course.title || 'Lesson'}: ${lessonName}`);
    refocus();
    performance.mark('lectern-start');
    try {
      module.callMain([lessonName]);
    } catch (error) {
      if (!(error && error.name === 'ExitStatus')) throw error;
    }
  }

  window.lectern = {
    // The displayed text page, as lectern --dump-screen writes it.
    screenText: () => (module ? module.UTF8ToString(module._lectern_screen_text()) : ''),
    // running: the lesson runs; exitCode: its exit status once it ended.
    status: () => ({ running: state.running, exitCode: state.exitCode }),
    // A file the lesson wrote, as stored for this course (a Uint8Array),
    // or null. Printer output is "printer.txt".
    async readFile(name) {
      if (module) await saveChanged();
      const files = await storedFiles();
      const exact = files.find((file) => displayName(file.name) === name);
      const folded = files.find((file) => displayName(file.name).toLowerCase() === String(name).toLowerCase());
      const file = exact || folded;
      return file ? file.data : null;
    },
  };

  window.addEventListener('error', (event) => {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });
  window.addEventListener('unhandledrejection', (event) => {
    if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
  });

  start().catch((error) => {
    setStatus('The lesson could not start.');
    showMessage(String(error && error.message ? error.message : error));
  });
})();
