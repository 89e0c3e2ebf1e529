'use strict';
// The remote page: the sixteen faders of the page the console shows, live both ways.
(function () {
  const FADERS = 16, PAGES = 32, MAX = 255;
  const key = location.hash.slice(1);
  const faders = [];
  const pageButtons = [];
  let socket = null, pingTimer = null, retryTimer = null, confirmTimer = null;
  let currentPage = 0;
  const status = document.getElementById('status');

  function setStatus(text) { status.textContent = text; }
  function send(text) { if (socket && socket.readyState === WebSocket.OPEN) socket.send(text); }

  function showPosition(fader, position) {
    fader.position = position;
    const fraction = position / MAX;
    fader.thumb.style.top = (fraction * 100) + '%';
    fader.fill.style.height = ((1 - fraction) * 100) + '%';
    fader.level.textContent = String(MAX - position);
    fader.root.dataset.position = String(position);
  }
  function showChannel(fader, channel) {
    fader.channel = channel;
    fader.label.textContent = String(channel);
    fader.root.dataset.channel = String(channel);
  }

  function positionAt(fader, clientY) {
    const box = fader.track.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (clientY - box.top) / box.height));
    return Math.round(fraction * MAX);
  }
  function drag(fader, event) {
    const position = positionAt(fader, event.clientY);
    if (position === fader.position) return;
    showPosition(fader, position);
    send('move ' + fader.channel + ' ' + position);
  }

  function buildFaders() {
    const main = document.getElementById('faders');
    for (let i = 0; i < FADERS; ++i) {
      const root = document.createElement('div');
      root.className = 'fader';
      root.id = 'fader' + i;
      root.innerHTML = '<div class="channel"></div><div class="track"><div class="fill"></div>' +
          '<div class="thumb"></div></div><div class="level"></div>';
      const fader = {
        root, label: root.querySelector('.channel'), track: root.querySelector('.track'),
        fill: root.querySelector('.fill'), thumb: root.querySelector('.thumb'),
        level: root.querySelector('.level'), channel: i + 1, position: MAX, dragging: false,
      };
      fader.track.addEventListener('pointerdown', (event) => {
        fader.dragging = true;
        fader.track.setPointerCapture(event.pointerId);
        drag(fader, event);
      });
      fader.track.addEventListener('pointermove', (event) => { if (fader.dragging) drag(fader, event); });
      const release = () => { fader.dragging = false; };
      fader.track.addEventListener('pointerup', release);
      fader.track.addEventListener('pointercancel', release);
      showChannel(fader, i + 1);
      showPosition(fader, MAX);
      faders.push(fader);
      main.appendChild(root);
    }
  }

  function buildPages() {
    const nav = document.getElementById('pages');
    for (let p = 0; p < PAGES; ++p) {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'page' + p;
      button.textContent = String(p + 1);
      button.title = '通道' + (16 * p + 1) + '-' + (16 * p + 16);
      button.addEventListener('click', () => send('page ' + p));
      pageButtons.push(button);
      nav.appendChild(button);
    }
  }

  function showState(state) {
    currentPage = state.page;
    document.getElementById('range').textContent = '通道' + (16 * state.page + 1) + '-' + (16 * state.page + 16);
    const port = document.getElementById('port');
    port.dataset.open = String(state.port);
    port.textContent = state.port ? '串口已打开' : '串口已关闭';
    state.pages.forEach((available, p) => {
      pageButtons[p].hidden = !available;
      pageButtons[p].setAttribute('aria-pressed', String(p === currentPage));
    });
    state.faders.forEach(([channel, position], i) => {
      showChannel(faders[i], channel);
      if (!faders[i].dragging) showPosition(faders[i], position);
    });
    document.body.dataset.page = String(currentPage);
  }

  const closeReasons = {
    4001: '访问密钥不对：请重新扫描电脑上的二维码',
    4003: '只能从控制台自己的地址打开',
    4008: '已有8台设备连接',
    4009: '长时间没有动作，已断开',
    4010: '访问密钥已更换：请重新扫描电脑上的二维码',
    4029: '消息过多，已断开',
  };

  function connect() {
    retryTimer = null;
    if (!/^[0-9a-f]{32}$/.test(key)) { setStatus(closeReasons[4001]); return; }
    setStatus('正在连接…');
    socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/socket');
    socket.onopen = () => {
      socket.send('key ' + key);
      pingTimer = setInterval(() => send('ping'), 15000);
    };
    socket.onmessage = (event) => {
      let message;
      try { message = JSON.parse(event.data); } catch (e) { return; }
      if (message.type === 'state') {
        showState(message);
        setStatus('已连接');
        document.body.dataset.connected = 'true';
      } else if (message.type === 'fader' && message.index >= 0 && message.index < FADERS) {
        const fader = faders[message.index];
        showChannel(fader, message.channel);
        if (!fader.dragging) showPosition(fader, message.position);
      }
    };
    socket.onclose = (event) => {
      clearInterval(pingTimer);
      document.body.dataset.connected = 'false';
      document.body.dataset.closeCode = String(event.code);
      if (closeReasons[event.code]) {
        setStatus(closeReasons[event.code]);
        if (event.code !== 4009) return;
      } else {
        setStatus('连接已断开，正在重连…');
      }
      if (!retryTimer) retryTimer = setTimeout(connect, 2000);
    };
  }

  document.getElementById('clear').addEventListener('click', () => {
    const confirm = document.getElementById('confirm-clear');
    confirm.hidden = false;
    clearTimeout(confirmTimer);
    confirmTimer = setTimeout(() => { confirm.hidden = true; }, 4000);
  });
  document.getElementById('confirm-clear').addEventListener('click', () => {
    document.getElementById('confirm-clear').hidden = true;
    send('clear');
  });

  buildPages();
  buildFaders();
  connect();
})();
