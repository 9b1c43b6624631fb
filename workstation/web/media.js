// The viewer in the clip adjust window: the clip's proxy with the timecode of the frame shown,
// a timecode ruler that zooms (mouse wheel; F or \ fits the clip), the thumbnail strip, the
// waveform and the log's markers on the ruler's scale, and the media jobs with their progress.
//
// The position, in and out stay the host's state on the UI thread: the viewer seeks the video to
// the position tgedit reports (frame n at n × den/num seconds of the proxy, which is made at the
// clip's own rate) and sends a position only when playback pauses or a mark is set, never per
// frame. A clip without media keeps the plain bar.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const desk = () => window.tgDesk;

  const TEXTS = {
    zh: { jobs: '媒体任务', proxy: '代理', thumbnails: '缩略图', peaks: '波形', cancel: '取消',
      left: '剩余', queued: '排队', running: '进行中', failed: '失败', cancelled: '已取消',
      making: '正在生成代理…', noPicture: '无画面', goTo: '跳到时间码', source: '源时码',
      sourceHint: '显示摄像机记录的时码（起始时码加帧数）', newClip: '新素材' },
    en: { jobs: 'Media jobs', proxy: 'proxy', thumbnails: 'thumbnails', peaks: 'waveform', cancel: 'Cancel',
      left: 'left', queued: 'queued', running: 'running', failed: 'failed', cancelled: 'cancelled',
      making: 'Making the proxy…', noPicture: 'no picture', goTo: 'Go to timecode', source: 'Source TC',
      sourceHint: 'Show the timecode the camera recorded (its start timecode plus the frames)', newClip: 'New clip' },
  };
  const tr = (key) => (TEXTS[document.documentElement.lang] || TEXTS.zh)[key];

  // ---- timecode ----------------------------------------------------------------------------

  const DROP = { 30: 2, 60: 4 };
  // rate [num, den] -> label count per second and labels dropped per minute.
  const labelsOf = (rate) => Math.round(rate[0] / rate[1]);
  const dropOf = (rate) => (rate[1] === 1001 ? DROP[labelsOf(rate)] || 0 : 0);
  const two = (n) => String(n).padStart(2, '0');

  function timecode(frames, rate) {
    const fps = labelsOf(rate);
    const drop = dropOf(rate);
    let n = Math.max(0, Math.floor(frames));
    if (!drop) {
      const f = n % fps; n = Math.floor(n / fps);
      return `${two(Math.floor(n / 3600))}:${two(Math.floor(n / 60) % 60)}:${two(n % 60)}:${two(f)}`;
    }
    const perMinute = fps * 60 - drop;
    const perTen = perMinute * 10 + drop;
    const hours = Math.floor(n / (perTen * 6));
    let r = n % (perTen * 6);
    let minutes = 10 * Math.floor(r / perTen);
    r %= perTen;
    let x = r;
    if (r >= fps * 60) {
      r -= fps * 60;
      minutes += Math.floor(r / perMinute) + 1;
      x = (r % perMinute) + drop;
    }
    return `${two(hours)}:${two(minutes)}:${two(Math.floor(x / fps))};${two(x % fps)}`;
  }

  // "HH:MM:SS:FF" (";" or "." before the frames also) to a frame count; null if not one.
  function parseTimecode(text, rate) {
    const m = /^\s*(\d{1,3}):([0-5]\d):([0-5]\d)[:;.](\d\d)\s*$/.exec(text);
    if (!m) return null;
    const [h, min, s, f] = m.slice(1).map(Number);
    const fps = labelsOf(rate);
    const drop = dropOf(rate);
    if (f >= fps) return null;
    if (!drop) return ((h * 60 + min) * 60 + s) * fps + f;
    const total = h * 60 + min;
    const frame = (min % 10 !== 0 && s === 0 && f < drop) ? drop : f;
    return (total * 60 + s) * fps + frame - drop * (total - Math.floor(total / 10));
  }

  // ---- state -------------------------------------------------------------------------------

  let media = null;         // /api/media of the clip shown
  let mediaClip = null;
  let adjust = {};          // the host's clip adjust state
  let log = [];
  let view = null;          // [first, last] frames the ruler shows
  let shuttle = 0;          // playing speed: 0 stopped, > 0 forwards, < 0 backwards (stepping)
  let reverseTimer = null;
  let hostPosition = -1;    // the position last reported by tgedit
  let peaks = null;
  const strip = new Image();

  const rate = () => (media ? media.rate : [25, 1]);
  // The camera's timecode of clip frame n is its start plus n, when the file's start applies.
  const sourceStart = () => (media && Number.isInteger(media.sourceStart) ? media.sourceStart : null);
  const SOURCE_KEY = 'tgedit.viewer.sourceTimecode';
  const showSource = () => localStorage.getItem(SOURCE_KEY) !== '0';
  function showTimecode(frame) {
    $('viewerTc').textContent = timecode(frame, rate());
    const start = sourceStart();
    const box = $('viewerSourceTc');
    box.hidden = start === null || !showSource();
    box.textContent = start === null ? '' : timecode(start + frame, rate());
    $('viewerSourceToggle').hidden = start === null;
  }
  // A typed label is read in the form shown first, the other when the first names no frame of
  // the clip.
  function frameOfTyped(text) {
    const frame = parseTimecode(text, rate());
    if (frame === null) return null;
    const start = sourceStart();
    if (start === null) return frame;
    const inClip = (f) => f >= 0 && f <= lastFrame();
    const forms = showSource() ? [frame - start, frame] : [frame, frame - start];
    return forms.find(inClip) ?? null;
  }
  const frameSeconds = () => rate()[1] / rate()[0];
  const lastFrame = () => Math.max(0, (media ? media.frames : adjust.length || 1) - 1);
  const video = () => $('viewerVideo');
  // Each file's address carries a capability for that file alone, which lives minutes.
  const mediaUrl = (kind) => media.urls[kind];

  function build() {
    const viewer = document.createElement('div');
    viewer.id = 'viewer';
    viewer.hidden = true;
    viewer.innerHTML = `
      <div id="viewerPicture">
        <video id="viewerVideo" preload="auto" playsinline disablepictureinpicture></video>
        <output id="viewerTc">--:--:--:--</output>
        <output id="viewerSourceTc" hidden></output>
        <p id="viewerNote" class="hint" hidden></p>
      </div>
      <div id="viewerTimeline">
        <canvas id="viewerRuler" height="40"></canvas>
        <canvas id="viewerThumbs" height="48"></canvas>
        <canvas id="viewerWave" height="56"></canvas>
      </div>
      <div id="viewerRow">
        <input id="viewerGoto" spellcheck="false" autocomplete="off" size="12">
        <label id="viewerSourceToggle" hidden><input type="checkbox" id="viewerSourceShown"> <span></span></label>
        <span id="viewerSpeed" class="muted"></span>
      </div>`;
    $('adjust').insertBefore(viewer, $('scrubber'));
    const jobs = document.createElement('div');
    jobs.id = 'mediaJobs';
    jobs.hidden = true;
    $('library').appendChild(jobs);

    const v = video();
    v.addEventListener('seeked', noteShown);
    v.addEventListener('loadeddata', () => { $('viewerNote').hidden = true; seekToHost(true); });
    v.addEventListener('pause', () => { if (shuttle > 0) stop(true); });
    v.addEventListener('ended', () => stop(true));
    v.addEventListener('error', renewProxy);
    const timeline = $('viewerTimeline');
    timeline.addEventListener('wheel', zoom, { passive: false });
    timeline.addEventListener('pointerdown', (e) => {
      const f = frameAtX(e.clientX);
      if (f !== null) seekHost(f);
    });
    const box = $('viewerGoto');
    const translate = () => { box.placeholder = tr('goTo'); box.setAttribute('aria-label', tr('goTo')); };
    translate();
    new MutationObserver(translate).observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
    const toggle = $('viewerSourceShown');
    toggle.checked = showSource();
    toggle.parentElement.title = tr('sourceHint');
    toggle.nextElementSibling.textContent = tr('source');
    toggle.addEventListener('change', () => {
      localStorage.setItem(SOURCE_KEY, toggle.checked ? '1' : '0');
      showTimecode(Number($('viewer').dataset.shownFrame ?? adjust.position ?? 0));
    });
    box.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      const frame = frameOfTyped(box.value);
      box.classList.toggle('bad', frame === null);
      if (frame !== null) { seekHost(Math.min(frame, lastFrame())); box.value = ''; $('adjust').focus(); }
    });
    new ResizeObserver(drawTimeline).observe(timeline);
    strip.addEventListener('load', drawTimeline);
  }

  // ---- the picture ---------------------------------------------------------------------------

  // A quarter into frame n: far enough from its start that rounding times to microseconds
  // never lands on the frame before, and off its middle, which Chromium takes as a tie and
  // settles on the key frame after it (every frame before a key frame of a 25p proxy).
  const timeOf = (frame) => (frame + 0.25) * frameSeconds();
  // Times come rounded to microseconds: a frame's start may read a hair early.
  const frameOfTime = (time) => Math.max(0, Math.min(lastFrame(), Math.floor(time / frameSeconds() + 1e-3)));

  // Which frame the video shows, for the timecode and for tests: the presented frame's media
  // time when the browser tells it, else the current time.
  function noteShown() {
    const v = video();
    const mark = (time) => {
      const frame = frameOfTime(time);
      $('viewer').dataset.shownFrame = String(frame);
      showTimecode(frame);
      if (shuttle !== 0) $('posText').textContent = timecode(frame, rate());
      drawTimeline();
    };
    if (v.requestVideoFrameCallback && media && media.picture) {
      v.requestVideoFrameCallback((now, meta) => mark(meta.mediaTime));
      // A seek to the frame already presented produces no new frame.
      mark(v.currentTime);
    } else {
      mark(v.currentTime);
    }
  }

  function seekToHost(force) {
    const v = video();
    if (!media || shuttle !== 0 || !v.src) return;
    const frame = Math.min(Math.max(0, adjust.position || 0), lastFrame());
    if (!force && frame === hostPosition) return;
    hostPosition = frame;
    delete $('viewer').dataset.shownFrame;
    v.currentTime = timeOf(frame);
  }

  const seekHost = (frame) => desk().dispatch({ type: 'adjust', action: 'seek', frame: Math.max(0, Math.round(frame)) });
  const shownFrame = () => frameOfTime(video().currentTime);

  function play(speed) {
    const v = video();
    clearInterval(reverseTimer);
    reverseTimer = null;
    shuttle = speed;
    delete $('viewer').dataset.shownFrame;
    $('viewer').dataset.playing = speed === 0 ? '' : String(speed);
    $('viewerSpeed').textContent = speed === 0 ? '' : `${speed > 0 ? '▶' : '◀'} ${Math.abs(speed)}×`;
    if (speed > 0) {
      v.playbackRate = speed;
      v.play().catch(() => stop(true));
      tick();
    } else if (speed < 0) {
      // Browsers do not play backwards: step back a frame at the shuttle's rate.
      v.pause();
      reverseTimer = setInterval(() => {
        const frame = shownFrame() - 1;
        if (frame < 0) { stop(true); return; }
        v.currentTime = timeOf(frame);
      }, (frameSeconds() * 1000) / -speed);
    }
  }

  // The timecode follows the picture while it plays; the host hears of it when it stops.
  function tick() {
    if (shuttle === 0) return;
    const v = video();
    const frame = shownFrame();
    showTimecode(frame);
    // The clip adjust window's position reads the picture too, not the frame playing started on.
    $('posText').textContent = timecode(frame, rate());
    drawTimeline();
    if (v.requestVideoFrameCallback) v.requestVideoFrameCallback(tick); else requestAnimationFrame(tick);
  }

  function stop(tellHost) {
    if (shuttle === 0) return;
    const v = video();
    shuttle = 0;
    clearInterval(reverseTimer);
    reverseTimer = null;
    v.pause();
    $('viewer').dataset.playing = '';
    $('viewerSpeed').textContent = '';
    const frame = shownFrame();
    // Stand exactly on the frame shown, and make it the host's position.
    v.currentTime = timeOf(frame);
    hostPosition = frame;
    if (tellHost) seekHost(frame);
  }

  // ---- the timeline --------------------------------------------------------------------------

  const visible = () => view || [0, Math.max(1, lastFrame() + 1)];
  function xOf(frame, width) {
    const [from, to] = visible();
    return ((frame - from) / Math.max(1, to - from)) * width;
  }
  function frameAtX(clientX) {
    if (!media) return null;
    const r = $('viewerRuler').getBoundingClientRect();
    const [from, to] = visible();
    const f = from + ((clientX - r.left) / Math.max(1, r.width)) * (to - from);
    return Math.max(0, Math.min(lastFrame(), Math.round(f)));
  }

  function zoom(e) {
    if (!media) return;
    e.preventDefault();
    const [from, to] = visible();
    const at = frameAtX(e.clientX);
    const factor = e.deltaY > 0 ? 1.25 : 0.8;
    const span = Math.max(10, Math.min(lastFrame() + 1, (to - from) * factor));
    const left = Math.max(0, at - ((at - from) / (to - from)) * span);
    view = [left, Math.min(lastFrame() + 1, left + span)];
    if (view[1] - view[0] >= lastFrame() + 1) view = null;
    drawTimeline();
  }
  const fit = () => { view = null; drawTimeline(); };

  function prepare(canvas) {
    const width = Math.max(1, canvas.clientWidth);
    const ratio = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(width * ratio)) canvas.width = Math.round(width * ratio);
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, width, canvas.height);
    return [g, width, canvas.height / ratio * ratio];
  }

  // Tick steps in frames: frames, seconds, minutes; the smallest that leaves room for labels.
  function tickStep(width) {
    const fps = labelsOf(rate());
    const steps = [1, 2, 5, 10, fps, 2 * fps, 5 * fps, 10 * fps, 30 * fps, 60 * fps, 300 * fps, 600 * fps, 1800 * fps, 3600 * fps];
    const [from, to] = visible();
    const perPixel = (to - from) / Math.max(1, width);
    return steps.find((s) => s / perPixel >= 90) || steps[steps.length - 1];
  }

  function drawTimeline() {
    if (!media || $('viewer').hidden) return;
    drawRuler();
    drawThumbs();
    drawWave();
  }

  function drawRuler() {
    const [g, width, height] = prepare($('viewerRuler'));
    const [from, to] = visible();
    const step = tickStep(width);
    g.fillStyle = '#223';
    g.fillRect(0, 0, width, height);
    g.strokeStyle = '#99a';
    g.fillStyle = '#ccd';
    g.font = '10px monospace';
    const minor = step / 5 >= 1 ? step / 5 : 0;
    for (let f = Math.floor(from / (minor || step)) * (minor || step); f <= to; f += minor || step) {
      const x = Math.round(xOf(f, width)) + 0.5;
      const major = f % step === 0;
      g.beginPath();
      g.moveTo(x, major ? 0 : 10);
      g.lineTo(x, major ? 14 : 6);
      g.stroke();
      if (major) g.fillText(timecode(f, rate()), x + 2, 24);
    }
    // The log's passages, one lane under the labels.
    for (const entry of log) {
      const a = xOf(entry.in, width);
      const b = xOf(Math.max(entry.in, entry.out), width);
      g.fillStyle = entry.selected ? '#fc6' : '#6ad';
      g.fillRect(a, 30, Math.max(2, b - a), 8);
    }
    const mark = (frame, color) => {
      if (!(frame >= 0)) return;
      g.fillStyle = color;
      g.fillRect(xOf(frame, width) - 1, 0, 2, height);
    };
    mark(adjust.in, '#4c4');
    mark(adjust.out, '#c44');
    mark(shuttle !== 0 ? shownFrame() : adjust.position, '#fff');
  }

  function drawThumbs() {
    const canvas = $('viewerThumbs');
    const [g, width, height] = prepare(canvas);
    canvas.hidden = !media.picture;
    if (!media.picture || !strip.complete || !strip.naturalWidth) return;
    const count = media.thumbnailCount;
    const frames = lastFrame() + 1;
    const tileWidth = strip.naturalWidth / count;
    for (let i = 0; i < count; i++) {
      const a = xOf((i * frames) / count, width);
      const b = xOf(((i + 1) * frames) / count, width);
      if (b < 0 || a > width) continue;
      g.drawImage(strip, i * tileWidth, 0, tileWidth, strip.naturalHeight, a, 0, b - a, height);
    }
  }

  function drawWave() {
    const canvas = $('viewerWave');
    const [g, width, height] = prepare(canvas);
    canvas.hidden = !peaks;
    if (!peaks) return;
    const { channels, perSecond, blocks, values } = peaks;
    const lane = height / channels;
    const frames = lastFrame() + 1;
    const blocksPerFrame = (perSecond * frameSeconds());
    g.fillStyle = '#1a2a1a';
    g.fillRect(0, 0, width, height);
    g.fillStyle = '#7d7';
    for (let x = 0; x < width; x++) {
      const [from, to] = visible();
      const f0 = from + (x / width) * (to - from);
      const f1 = from + ((x + 1) / width) * (to - from);
      if (f0 >= frames) break;
      const b0 = Math.floor(f0 * blocksPerFrame);
      const b1 = Math.min(blocks, Math.max(b0 + 1, Math.floor(f1 * blocksPerFrame)));
      for (let c = 0; c < channels; c++) {
        let lo = 127, hi = -128;
        for (let b = b0; b < b1; b++) {
          lo = Math.min(lo, values[(b * channels + c) * 2]);
          hi = Math.max(hi, values[(b * channels + c) * 2 + 1]);
        }
        if (hi < lo) continue;
        const mid = lane * c + lane / 2;
        g.fillRect(x, mid - (hi / 128) * (lane / 2), 1, Math.max(1, ((hi - lo) / 128) * (lane / 2)));
      }
    }
  }

  function readPeaks(buffer) {
    const head = new DataView(buffer, 0, 16);
    if (String.fromCharCode(...new Uint8Array(buffer, 0, 4)) !== 'TGPK') return null;
    const channels = head.getUint32(4, true);
    const perSecond = head.getUint32(8, true);
    const blocks = head.getUint32(12, true);
    return { channels, perSecond, blocks, values: new Int8Array(buffer, 16, blocks * channels * 2) };
  }

  // ---- loading a clip's media ------------------------------------------------------------------

  async function getJson(path) {
    const res = await window.DeskProof.page.fetch(path);
    return res.ok ? res.json() : null;
  }

  // The proxy's capability ran out, or tgedit restarted with another key, while the video was
  // open: it gets a fresh address and stays where it was. While tgedit cannot be reached it
  // asks again every few seconds; once it got an address, not again for half a minute, so a
  // file that is truly broken is not asked for in a loop.
  let proxyRenewed = 0;
  let renewing = false;
  async function renewProxy() {
    if (!media || renewing || Date.now() - proxyRenewed < 30000) return;
    renewing = true;
    try {
      for (let tries = 0; media && tries < 100; tries++) {
        const clip = mediaClip;
        const info = await getJson(`/api/media?clip=${encodeURIComponent(clip)}`).catch(() => null);
        if (mediaClip !== clip) return;
        if (info && info.urls && info.urls.proxy) {
          proxyRenewed = Date.now();
          const at = video().currentTime;
          media = info;
          video().src = mediaUrl('proxy');
          video().currentTime = at;
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, 3000));
      }
    } finally {
      renewing = false;
    }
  }

  // The clip whose media is on its way (null: none is to be shown), undefined while nothing is.
  let loading;
  // tgedit may be away for a moment (the desk says so and reconnects); the next poll loads again.
  const load = (clip) => loadMedia(clip).catch(() => { loading = undefined; });
  async function loadMedia(clip) {
    if (loading !== undefined && loading === clip) return;
    loading = clip;
    const info = clip ? await getJson(`/api/media?clip=${encodeURIComponent(clip)}`) : null;
    loading = undefined;
    if ((adjust.clip || null) !== clip) return;  // another clip came meanwhile
    const before = media;
    media = info && info.hasMedia ? info : null;
    mediaClip = media ? clip : null;
    $('viewer').hidden = !media;
    $('adjust').classList.toggle('withMedia', !!media);
    if (!media) { clear(); return; }
    const same = before && before.clip === media.clip;
    if (!same) { view = null; hostPosition = -1; peaks = null; stop(false); }
    if (media.proxy && (!same || before.proxy !== media.proxy)) {
      $('viewerNote').hidden = true;
      video().src = mediaUrl('proxy');
    } else if (!media.proxy) {
      $('viewerNote').textContent = tr('making');
      $('viewerNote').hidden = false;
    }
    if (media.thumbnails && (!same || before.thumbnails !== media.thumbnails)) strip.src = mediaUrl('thumbnails');
    if (media.peaks && (!same || before.peaks !== media.peaks)) {
      const res = await fetch(mediaUrl('peaks'));
      if (res.ok) peaks = readPeaks(await res.arrayBuffer());
    }
    $('viewer').dataset.ready = media.proxy ? '1' : '';
    drawTimeline();
  }

  // No clip (a restarted tgedit shows none): nothing of the last one's picture stays.
  function clear() {
    stop(false);
    video().removeAttribute('src');
    video().load();
    delete $('viewer').dataset.shownFrame;
    $('viewer').dataset.ready = '';
    $('viewerTc').textContent = '--:--:--:--';
    peaks = null;
    view = null;
    hostPosition = -1;
  }

  // ---- jobs -------------------------------------------------------------------------------------

  let jobsKey = '';
  async function pollJobs() {
    let busy = false;
    try {
      const answer = await getJson('/api/media/jobs');
      const jobs = answer ? answer.jobs : [];
      busy = jobs.some((j) => j.state === 'queued' || j.state === 'running');
      renderJobs(jobs);
      // A clip waiting for its files gets them as they come.
      if (adjust.clip && (!media || !media.proxy || !media.thumbnails || !media.peaks)) load(adjust.clip);
    } catch (e) { /* tgedit away: the desk says so */ }
    setTimeout(pollJobs, busy ? 1000 : 4000);
  }

  function renderJobs(jobs) {
    const open = jobs.filter((j) => j.state !== 'done');
    const key = JSON.stringify([open, document.documentElement.lang]);
    if (key === jobsKey) return;
    jobsKey = key;
    const panel = $('mediaJobs');
    panel.hidden = open.length === 0;
    // A job is named by its clip's name; a clip the list does not hold yet has the list read again.
    const names = new Map(((desk() && desk().clips && desk().clips()) || []).map((c) => [String(c.guid).toUpperCase(), c.name]));
    const nameOf = (job) => names.get(String(job.clip).toUpperCase());
    if (open.some((job) => !nameOf(job)) && desk() && desk().loadClips) { jobsKey = ''; desk().loadClips(); }
    const title = document.createElement('h3');
    title.textContent = tr('jobs');
    panel.replaceChildren(title, ...open.map((job) => {
      const row = document.createElement('div');
      row.className = `mediaJob ${job.state}`;
      row.dataset.job = String(job.id);
      row.dataset.state = job.state;
      const label = document.createElement('span');
      label.textContent = `${nameOf(job) || tr('newClip')} · ${tr(job.kind)}`;
      const bar = document.createElement('progress');
      bar.max = 100;
      bar.value = job.progress;
      const note = document.createElement('span');
      note.className = 'muted';
      note.textContent = job.state === 'running'
        ? `${Math.round(job.progress)}%${job.secondsLeft !== null ? ` · ${tr('left')} ${Math.ceil(job.secondsLeft)} s` : ''}`
        : tr(job.state) + (job.message ? `: ${job.message}` : '');
      row.append(label, bar, note);
      if (job.state === 'queued' || job.state === 'running') {
        const cancel = document.createElement('button');
        cancel.textContent = tr('cancel');
        cancel.addEventListener('click', async () => {
          await window.DeskProof.page.fetch(`/api/media/jobs/${job.id}/cancel`, { method: 'POST' });
          jobsKey = '';
        });
        row.append(cancel);
      }
      return row;
    }));
  }

  // ---- keys -------------------------------------------------------------------------------------

  const boundaries = () => [...new Set(log.flatMap((e) => [e.in, e.out]).filter((f) => f >= 0))].sort((a, b) => a - b);

  // Keys of the viewer; true when the key was the viewer's. The desk calls this only when the
  // focus is not in a text box.
  function key(e) {
    if (!media || e.ctrlKey || e.metaKey || e.altKey) return false;
    const position = shuttle !== 0 ? shownFrame() : adjust.position || 0;
    const k = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    const act = (fn) => { e.preventDefault(); fn(); return true; };
    switch (k) {
      case ' ': return act(() => (shuttle !== 0 ? stop(true) : play(1)));
      case 'k': return act(() => stop(true));
      case 'l': return act(() => play(shuttle > 0 ? Math.min(8, shuttle * 2) : 1));
      case 'j': return act(() => play(shuttle < 0 ? Math.max(-8, shuttle * 2) : -1));
      case 'f': case '\\': return act(fit);
      case 'ArrowUp': return act(() => { stop(false); const b = boundaries().filter((f) => f < position).pop(); if (b !== undefined) seekHost(b); });
      case 'ArrowDown': return act(() => { stop(false); const b = boundaries().find((f) => f > position); if (b !== undefined) seekHost(b); });
      case 'i': case 'o':
        if (e.shiftKey) {
          const to = k === 'i' ? adjust.in : adjust.out;
          return act(() => { stop(false); if (to >= 0) seekHost(to); });
        }
        // A mark while playing stands on the frame shown first.
        if (shuttle !== 0) {
          e.preventDefault();
          const frame = shownFrame();
          stop(false);
          desk().dispatch({ type: 'adjust', action: 'seek', frame }).then(() =>
            desk().dispatch({ type: 'adjust', action: k === 'i' ? 'markIn' : 'markOut' }));
          return true;
        }
        return false;
      case 'ArrowLeft': case 'ArrowRight': case 'Home': case 'End':
        if (shuttle !== 0) stop(false);
        return false;  // the desk steps and seeks as before
      default: return false;
    }
  }

  // Esc leaves a text box for the viewer, so its keys work again.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !media) return;
    const t = e.target;
    if (t && t.closest && t.closest('input, textarea, select, [contenteditable]') && !document.querySelector('#modal:not([hidden])')) {
      t.blur();
      $('adjust').focus({ preventScroll: true });
    }
  }, true);

  // Called by the desk each time it draws the clip adjust window.
  function render(a, entries) {
    adjust = a || {};
    log = entries || [];
    if ((adjust.clip || null) !== mediaClip || (adjust.clip && !media)) load(adjust.clip || null);
    if (media) {
      seekToHost(false);
      if (shuttle === 0 && $('viewer').dataset.shownFrame === undefined) showTimecode(adjust.position || 0);
      drawTimeline();
    }
  }

  window.DeskMedia = { render, key, timecode, parseTimecode };
  build();
  pollJobs();
})();
