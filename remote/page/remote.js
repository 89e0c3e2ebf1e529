'use strict';
// The remote page: the sixteen faders of the page the console shows, the looks, the fade time,
// blackout and the grand master, live both ways.
(function () {
  // The strip (faders per page, pages, the travel of a fader) as the console's first state
  // message gives it: the page knows none of it of its own.
  let layout = null;
  // How far beyond the thumb's edge a finger may land and still take it, in CSS pixels: a finger
  // anywhere else on the track moves nothing, so a touch by accident changes no light.
  const GRAB_MARGIN = 12;
  const RETRY_FIRST_MS = 2000, RETRY_MAX_MS = 30000;
  const key = location.hash.slice(1);
  const faders = [];
  const pageButtons = [];
  let socket = null, pingTimer = null, retryTimer = null, countdownTimer = null, confirmTimer = null;
  let currentPage = 0;
  let connected = false;
  let retryDelay = RETRY_FIRST_MS, retries = 0;
  // Why the page is not connected, kept while it tries again (a refused retry says nothing new).
  let reason = null;
  const status = document.getElementById('status');
  const port = document.getElementById('port');
  const clearButton = document.getElementById('clear');
  const confirmClear = document.getElementById('confirm-clear');
  const blackoutButton = document.getElementById('blackout');
  const masterLevel = document.getElementById('master-level');
  const fadeInput = document.getElementById('fade-time');
  const stopButton = document.getElementById('stop');
  const fadeProgress = document.getElementById('fade-progress');
  const looksNav = document.getElementById('looks');
  // The master's slider: like a fader, it moves only from its thumb.
  const master = {
    root: document.getElementById('master'), value: null, drag: null, lastSent: null,
  };
  master.fill = master.root.querySelector('.fill');
  master.thumb = master.root.querySelector('.thumb');
  // As the console last told them.
  let blackout = false, fadeTime = 0, fadeRunning = false;
  // A fade time sent whose answer has not come: the box keeps what was typed.
  let fadeSent = false;

  function setStatus(text) { status.textContent = text; }
  function send(text) { if (connected && socket && socket.readyState === WebSocket.OPEN) socket.send(text); }

  function showPosition(fader, position) {
    fader.position = position;
    const fraction = (position - layout.top) / (layout.rest - layout.top);
    fader.thumb.style.top = (fraction * 100) + '%';
    fader.fill.style.height = ((1 - fraction) * 100) + '%';
    // The level the console sends for the position: its mirror over the travel.
    fader.level.textContent = String(layout.rest - position + layout.top);
    fader.root.dataset.position = String(position);
  }
  function showChannel(fader, channel) {
    fader.channel = channel;
    fader.label.textContent = String(channel);
    fader.root.dataset.channel = String(channel);
  }
  // null: not connected, nothing is known of the PC's port.
  function showPort(open) {
    port.dataset.open = open === null ? 'unknown' : String(open);
    port.textContent = open === null ? '串口状态未知' : open ? '串口已打开' : '串口已关闭';
  }

  // A drag belongs to the fader's channel when it began. While it lasts the finger decides what
  // the fader shows; drag.reported is where the console put the fader meanwhile by another
  // surface's move (null once the console has taken a move of this drag after it).
  function endDrag(fader) {
    const drag = fader.drag;
    if (!drag) return;
    fader.drag = null;
    fader.root.dataset.dragging = 'false';
    if (fader.track.hasPointerCapture(drag.pointer)) fader.track.releasePointerCapture(drag.pointer);
    if (drag.reported !== null) showPosition(fader, drag.reported);
  }
  // What the console says of fader (a state or a fader message), in the order it happened there.
  // own: the move was this page's.
  function reportPosition(fader, channel, position, own) {
    if (channel !== fader.channel) {
      // Another page is shown: the fader stands for another channel now, and the drag is over.
      if (fader.drag) fader.drag.reported = null;
      endDrag(fader);
      showChannel(fader, channel);
      showPosition(fader, position);
      return;
    }
    if (fader.drag) {
      fader.drag.reported = own ? null : position;
    } else if (!own || position === fader.lastSent) {
      // An older move of this page's, merged on the way, would only pull the fader back.
      showPosition(fader, position);
    }
  }

  function trackBox(fader) { return fader.track.getBoundingClientRect(); }
  function thumbCentre(fader) {
    const box = trackBox(fader);
    return box.top + ((fader.position - layout.top) / (layout.rest - layout.top)) * box.height;
  }
  function positionAt(fader, y) {
    const box = trackBox(fader);
    const fraction = Math.min(1, Math.max(0, (y - box.top) / box.height));
    return layout.top + Math.round(fraction * (layout.rest - layout.top));
  }

  function press(fader, event) {
    if (!connected || fader.drag) return;
    const offset = event.clientY - thumbCentre(fader);
    if (Math.abs(offset) > fader.thumb.offsetHeight / 2 + GRAB_MARGIN) return;
    fader.drag = { pointer: event.pointerId, channel: fader.channel, offset, reported: null };
    fader.root.dataset.dragging = 'true';
    fader.track.setPointerCapture(event.pointerId);
  }
  function drag(fader, event) {
    const drag = fader.drag;
    if (!drag || event.pointerId !== drag.pointer) return;
    const position = positionAt(fader, event.clientY - drag.offset);
    if (position === fader.position) return;
    showPosition(fader, position);
    fader.lastSent = position;
    send('move ' + drag.channel + ' ' + position);
  }

  // The output: the blackout's state, whoever set it, and the master, which a drag on this page
  // decides while it lasts (as a fader's does).
  function showBlackout(on) {
    blackout = on;
    blackoutButton.setAttribute('aria-pressed', String(on));
    document.body.dataset.blackout = String(on);
  }
  function showMaster(value) {
    master.value = value;
    const percent = (value / layout.master) * 100;
    master.thumb.style.left = percent + '%';
    master.fill.style.width = percent + '%';
    masterLevel.textContent = value + '%';
    master.root.dataset.value = String(value);
  }
  function reportOutput(output, own) {
    showBlackout(Boolean(output.blackout));
    if (master.drag) {
      master.drag.reported = own ? null : output.master;
    } else if (!own || output.master === master.lastSent) {
      showMaster(output.master);
    }
  }
  function endMasterDrag() {
    const drag = master.drag;
    if (!drag) return;
    master.drag = null;
    master.root.dataset.dragging = 'false';
    if (master.root.hasPointerCapture(drag.pointer)) master.root.releasePointerCapture(drag.pointer);
    if (drag.reported !== null) showMaster(drag.reported);
  }
  function pressMaster(event) {
    if (!connected || master.drag || master.value === null) return;
    const box = master.root.getBoundingClientRect();
    const offset = event.clientX - (box.left + (master.value / layout.master) * box.width);
    if (Math.abs(offset) > master.thumb.offsetWidth / 2 + GRAB_MARGIN) return;
    master.drag = { pointer: event.pointerId, offset, reported: null };
    master.root.dataset.dragging = 'true';
    master.root.setPointerCapture(event.pointerId);
  }
  function dragMaster(event) {
    const drag = master.drag;
    if (!drag || event.pointerId !== drag.pointer) return;
    const box = master.root.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (event.clientX - drag.offset - box.left) / box.width));
    const value = Math.round(fraction * layout.master);
    if (value === master.value) return;
    showMaster(value);
    master.lastSent = value;
    send('master ' + value);
  }

  // The fade time the console holds (shown unless it is being typed) and the recall under way.
  function showFade(fade) {
    fadeTime = fade.time;
    fadeRunning = Boolean(fade.running);
    fadeSent = false;
    if (document.activeElement !== fadeInput) fadeInput.value = String(fadeTime / 1000);
    stopButton.disabled = !connected || !fadeRunning;
    fadeProgress.hidden = !fadeRunning;
    fadeProgress.value = fade.progress;
    document.body.dataset.fading = String(fadeRunning);
  }
  function typedFade() {
    const text = fadeInput.value.trim();
    const milliseconds = Math.round(Number(text) * 1000);
    if (text === '' || !Number.isFinite(milliseconds) || milliseconds < 0 ||
        milliseconds > layout.longest_fade) {
      fadeInput.value = String(fadeTime / 1000);
      return;
    }
    fadeInput.value = String(milliseconds / 1000);
    if (milliseconds === fadeTime) return;
    fadeSent = true;
    send('fade ' + milliseconds);
  }

  // One button per look, in the console's order; a button recalls its look by its number in the
  // list it was made from, which the console refuses once the list has changed.
  function showLooks(looks) {
    looksNav.textContent = '';
    if (looks.names.length === 0) {
      const none = document.createElement('span');
      none.className = 'caption';
      none.textContent = '没有场景';
      looksNav.appendChild(none);
    }
    looks.names.forEach((name, i) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'look' + (i + 1);
      button.textContent = name;
      button.disabled = !connected;
      button.addEventListener('click', () => send('recall ' + (i + 1) + ' ' + looks.list));
      looksNav.appendChild(button);
    });
    looksNav.dataset.list = String(looks.list);
  }

  function channelRange(page) {
    return '通道' + (layout.faders * page + 1) + '-' + (layout.faders * page + layout.faders);
  }

  function buildFaders() {
    const main = document.getElementById('faders');
    for (let i = 0; i < layout.faders; ++i) {
      const root = document.createElement('div');
      root.className = 'fader';
      root.id = 'fader' + i;
      root.innerHTML = '<div class="channel"></div><div class="track"><div class="fill"></div>' +
          '<div class="thumb"></div></div><div class="level"></div>';
      const fader = {
        root, label: root.querySelector('.channel'), track: root.querySelector('.track'),
        fill: root.querySelector('.fill'), thumb: root.querySelector('.thumb'),
        level: root.querySelector('.level'), channel: i + 1, position: layout.rest, drag: null,
        lastSent: null,
      };
      fader.track.addEventListener('pointerdown', (event) => press(fader, event));
      fader.track.addEventListener('pointermove', (event) => drag(fader, event));
      const release = (event) => {
        if (fader.drag && event.pointerId === fader.drag.pointer) endDrag(fader);
      };
      fader.track.addEventListener('pointerup', release);
      fader.track.addEventListener('pointercancel', release);
      fader.track.addEventListener('lostpointercapture', release);
      showChannel(fader, i + 1);
      showPosition(fader, layout.rest);
      faders.push(fader);
      main.appendChild(root);
    }
  }

  function buildPages() {
    const nav = document.getElementById('pages');
    for (let p = 0; p < layout.pages; ++p) {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'page' + p;
      button.textContent = String(p + 1);
      button.title = channelRange(p);
      button.disabled = !connected;
      button.addEventListener('click', () => send('page ' + p));
      pageButtons.push(button);
      nav.appendChild(button);
    }
  }

  // Not connected: nothing on the page can act, and nothing it shows claims to be live.
  function setConnected(value) {
    connected = value;
    document.body.dataset.connected = String(value);
    pageButtons.forEach((button) => { button.disabled = !value; });
    looksNav.querySelectorAll('button').forEach((button) => { button.disabled = !value; });
    clearButton.disabled = !value;
    blackoutButton.disabled = !value;
    fadeInput.disabled = !value;
    stopButton.disabled = !value || !fadeRunning;
    if (!value) {
      confirmClear.hidden = true;
      faders.forEach(endDrag);
      endMasterDrag();
      showPort(null);
    }
  }

  function showState(state) {
    currentPage = state.page;
    document.getElementById('range').textContent = channelRange(state.page);
    showPort(Boolean(state.port));
    state.pages.forEach((available, p) => {
      pageButtons[p].hidden = !available;
      pageButtons[p].setAttribute('aria-pressed', String(p === currentPage));
    });
    state.faders.forEach(([channel, position], i) => reportPosition(faders[i], channel, position, false));
    document.body.dataset.page = String(currentPage);
    reportOutput(state.output, false);
    showFade(state.fade);
    if (state.looks) showLooks(state.looks);
  }

  // retry: whether trying again can help (a wrong key stays wrong until the code is scanned).
  const closeReasons = {
    1001: { text: '控制台已退出', retry: true },
    4001: { text: '访问密钥不对：请重新扫描电脑上的二维码', retry: false },
    4002: { text: '电脑上的远程控制已关闭', retry: true },
    4003: { text: '只能从控制台自己的地址打开', retry: false },
    4008: { text: '已有8台设备连接', retry: true },
    4009: { text: '长时间没有动作，已断开', retry: true },
    4010: { text: '访问密钥已更换：请重新扫描电脑上的二维码', retry: false },
    4012: { text: '电脑上的远程控制设置已更改', retry: true },
    4029: { text: '消息过多，已断开', retry: true },
  };
  const lostConnection = '与控制台的连接已断开';

  function scheduleRetry() {
    let seconds = Math.round(retryDelay / 1000);
    const tell = () => setStatus(reason + '，' + seconds + '秒后重新连接…');
    tell();
    clearInterval(countdownTimer);
    countdownTimer = setInterval(() => { if (seconds > 1) { --seconds; tell(); } }, 1000);
    retryTimer = setTimeout(() => {
      clearInterval(countdownTimer);
      ++retries;
      document.body.dataset.retries = String(retries);
      connect();
    }, retryDelay);
    retryDelay = Math.min(RETRY_MAX_MS, retryDelay * 2);
  }

  function connect() {
    retryTimer = null;
    if (!/^[0-9a-f]{32}$/.test(key)) { setStatus(closeReasons[4001].text); return; }
    setStatus(reason ? reason + '，正在重新连接…' : '正在连接…');
    const current = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/socket');
    socket = current;
    current.onopen = () => {
      current.send('key ' + key);
      pingTimer = setInterval(() => { if (current.readyState === WebSocket.OPEN) current.send('ping'); }, 15000);
    };
    current.onmessage = (event) => {
      let message;
      try { message = JSON.parse(event.data); } catch (e) { return; }
      if (message.type === 'state') {
        if (!layout) {
          layout = message.layout;
          buildPages();
          buildFaders();
          fadeInput.max = String(layout.longest_fade / 1000);
        }
        if (!connected) {
          reason = null;
          retryDelay = RETRY_FIRST_MS;
          setConnected(true);
          setStatus('已连接');
        }
        showState(message);
      } else if (message.type === 'fader' && connected && message.index >= 0 && message.index < faders.length) {
        reportPosition(faders[message.index], message.channel, message.position, message.own === true);
      } else if (!connected) {
        // Everything else follows a state.
      } else if (message.type === 'looks') {
        showLooks(message);
      } else if (message.type === 'output') {
        reportOutput(message, message.own === true);
      } else if (message.type === 'fade') {
        showFade(message);
      }
    };
    current.onclose = (event) => {
      clearInterval(pingTimer);
      setConnected(false);
      document.body.dataset.closeCode = String(event.code);
      const known = closeReasons[event.code];
      // A retry the console does not answer keeps the reason it was closed for.
      if (known) reason = known.text;
      else if (!reason) reason = lostConnection;
      if (known && !known.retry) { setStatus(reason); return; }
      if (!retryTimer) scheduleRetry();
    };
  }

  clearButton.addEventListener('click', () => {
    if (!connected) return;
    confirmClear.hidden = false;
    clearTimeout(confirmTimer);
    confirmTimer = setTimeout(() => { confirmClear.hidden = true; }, 4000);
  });
  confirmClear.addEventListener('click', () => {
    confirmClear.hidden = true;
    send('clear');
  });

  blackoutButton.addEventListener('click', () => send('blackout ' + (blackout ? '0' : '1')));
  stopButton.addEventListener('click', () => send('stop'));
  fadeInput.addEventListener('change', typedFade);
  fadeInput.addEventListener('blur', () => {
    if (!fadeSent) fadeInput.value = String(fadeTime / 1000);
  });
  master.root.addEventListener('pointerdown', pressMaster);
  master.root.addEventListener('pointermove', dragMaster);
  const releaseMaster = (event) => {
    if (master.drag && event.pointerId === master.drag.pointer) endMasterDrag();
  };
  master.root.addEventListener('pointerup', releaseMaster);
  master.root.addEventListener('pointercancel', releaseMaster);
  master.root.addEventListener('lostpointercapture', releaseMaster);

  setConnected(false);
  connect();
})();
