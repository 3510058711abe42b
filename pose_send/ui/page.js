'use strict';
// pose-send's page: the flight chosen goes to pose-send, which reads it; the page draws the
// track and drives the replay through the API, and shows what the events say goes out.
const $ = (id) => document.getElementById(id);
const SVG = 'http://www.w3.org/2000/svg';
const METRES_PER_DEGREE = 111320;
let flight = null;
let plan = null;  // the plan view's projection
let dragging = false;

function clock(seconds) {
  const s = Math.max(0, seconds);
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor(s / 60) % 60;
  const rest = (s % 60).toFixed(1).padStart(4, '0');
  return (hours ? hours + ':' + String(minutes).padStart(2, '0') : minutes) + ':' + rest;
}

function say(text, isError) {
  $('message').textContent = text;
  $('message').className = isError ? 'error' : '';
}

async function call(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body || {}),
  });
  const answer = await response.json();
  if (!response.ok) {
    say(answer.error, true);
  }
  return answer;
}

function element(name, attributes, parent) {
  const made = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) {
    made.setAttribute(key, value);
  }
  parent.appendChild(made);
  return made;
}

// A round length of about a fifth of the view's width: 1, 2 or 5 times a power of ten.
function roundLength(metres) {
  const power = Math.pow(10, Math.floor(Math.log10(metres)));
  for (const step of [5, 2, 1]) {
    if (step * power <= metres) {
      return step * power;
    }
  }
  return power;
}

function drawPlan(track) {
  const svg = $('plan');
  svg.replaceChildren();
  const width = 600, height = 300, margin = 20;
  const lats = track.map((p) => p[1]), lons = track.map((p) => p[2]);
  const midLat = (Math.min(...lats) + Math.max(...lats)) / 2;
  const east = Math.cos(midLat * Math.PI / 180);
  const spanX = Math.max((Math.max(...lons) - Math.min(...lons)) * east, 1e-6);
  const spanY = Math.max(Math.max(...lats) - Math.min(...lats), 1e-6);
  const scale = Math.min((width - 2 * margin) / spanX, (height - 2 * margin) / spanY);
  const x0 = Math.min(...lons), y0 = Math.max(...lats);
  // The track in the middle of the view.
  const left = (width - spanX * scale) / 2, top = (height - spanY * scale) / 2;
  plan = (lat, lon) => [left + (lon - x0) * east * scale, top + (y0 - lat) * scale];
  const points = track.map((p) => plan(p[1], p[2]).map((v) => v.toFixed(1)).join(','));
  element('polyline', { class: 'track', points: points.join(' ') }, svg);
  const metresPerPixel = METRES_PER_DEGREE / scale;
  const length = roundLength(metresPerPixel * width / 5);
  const pixels = length / metresPerPixel;
  element('line', { class: 'scale', x1: margin, y1: height - 10, x2: margin + pixels,
    y2: height - 10 }, svg);
  const label = element('text', { class: 'label', x: margin, y: height - 14 }, svg);
  label.textContent = length >= 1000 ? length / 1000 + ' km' : length + ' m';
  const north = element('text', { class: 'label', x: width - 20, y: 16 }, svg);
  north.textContent = 'N \u2191';
  element('circle', { class: 'now', id: 'planNow', r: 6, cx: -20, cy: -20 }, svg);
}

function drawProfile(track, duration) {
  const svg = $('profile');
  svg.replaceChildren();
  const width = 600, height = 160, margin = 10;
  const elevations = track.map((p) => p[3]);
  const low = Math.min(...elevations), high = Math.max(...elevations);
  const span = Math.max(high - low, 1);
  const x = (t) => margin + (width - 2 * margin) * (duration > 0 ? t / duration : 0);
  const y = (e) => height - margin - (height - 2 * margin) * (e - low) / span;
  const points = track.map((p) => x(p[0]).toFixed(1) + ',' + y(p[3]).toFixed(1));
  element('polyline', { class: 'track', points: points.join(' ') }, svg);
  element('line', { id: 'profileNow', x1: -1, x2: -1, y1: 0, y2: height, stroke: '#d1361f',
    'stroke-width': 2, 'vector-effect': 'non-scaling-stroke' }, svg);
  flight.profileX = x;
}

function showOut(state) {
  const rows = [['Destination', state.destination], ['Sent', state.sent],
    ['Rate', state.rate === null ? '\u2013' : state.rate.toFixed(1) + ' Hz']];
  if (state.pose) {
    const p = state.pose;
    rows.push(['Latitude', p.latitude.toFixed(6)], ['Longitude', p.longitude.toFixed(6)],
      ['Elevation', p.elevation.toFixed(1) + ' m'], ['Heading', p.heading.toFixed(1) + '\u00b0'],
      ['Pitch', p.pitch.toFixed(1) + '\u00b0'], ['Roll', p.roll.toFixed(1) + '\u00b0']);
  }
  const list = $('out');
  list.replaceChildren();
  for (const [name, value] of rows) {
    const term = document.createElement('dt');
    term.textContent = name;
    const detail = document.createElement('dd');
    detail.textContent = value;
    list.append(term, detail);
  }
  if (state.pose && plan) {
    const [cx, cy] = plan(state.pose.latitude, state.pose.longitude);
    $('planNow').setAttribute('cx', cx);
    $('planNow').setAttribute('cy', cy);
  }
}

function showState(state) {
  if (!dragging) {
    $('position').value = state.position;
  }
  $('time').textContent = clock(state.position) + ' / ' + clock(state.duration);
  $('loop').checked = state.loop;
  $('speed').value = String(state.speed);
  $('play').disabled = !state.loaded || (state.running && !state.paused);
  $('pause').disabled = !state.running || state.paused;
  if (flight && flight.profileX) {
    const x = flight.profileX(state.position);
    $('profileNow').setAttribute('x1', x);
    $('profileNow').setAttribute('x2', x);
  }
  showOut(state);
  if (state.error) {
    say(state.error, true);
  }
}

async function upload(file) {
  if (!file) {
    return;
  }
  say('Reading ' + file.name + '\u2026');
  const query = new URLSearchParams({ name: file.name, aircraft: $('aircraft').value.trim() });
  const response = await fetch('/api/flight?' + query, { method: 'POST', body: file });
  const answer = await response.json();
  if (!response.ok) {
    say(answer.error, true);
    return;
  }
  flight = answer;
  $('info').textContent = answer.info;
  $('position').max = answer.duration;
  drawPlan(answer.track);
  drawProfile(answer.track, answer.duration);
  say(answer.name + ': ready to play');
}

function seekBy(seconds) {
  return call('/api/seek', { by: seconds });
}

function onKey(event) {
  if (event.target.matches('input[type=text], select')) {
    return;
  }
  const keys = {
    ' ': () => call($('pause').disabled ? '/api/play' : '/api/pause'),
    ArrowRight: () => seekBy(10), ArrowLeft: () => seekBy(-10),
    ArrowUp: () => seekBy(60), ArrowDown: () => seekBy(-60),
    Home: () => call('/api/seek', { to: 0 }),
    End: () => call('/api/seek', { to: flight ? flight.duration : 0 }),
  };
  if (keys[event.key] && event.target.id !== 'position') {
    event.preventDefault();
    keys[event.key]();
  }
}

function wire() {
  $('file').addEventListener('change', () => upload($('file').files[0]));
  const drop = $('drop');
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', () => drop.classList.remove('over'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    upload(event.dataTransfer.files[0]);
  });
  $('play').addEventListener('click', () => call('/api/play'));
  $('pause').addEventListener('click', () => call('/api/pause'));
  $('start').addEventListener('click', () => call('/api/seek', { to: 0 }));
  $('back').addEventListener('click', () => seekBy(-10));
  $('forward').addEventListener('click', () => seekBy(10));
  const position = $('position');
  position.addEventListener('input', () => { dragging = true; });
  position.addEventListener('change', async () => {
    await call('/api/seek', { to: Number(position.value) });
    dragging = false;
  });
  $('speed').addEventListener('change', () => call('/api/speed', { speed: Number($('speed').value) }));
  $('loop').addEventListener('change', () => call('/api/loop', { loop: $('loop').checked }));
  document.addEventListener('keydown', onKey);
  const events = new EventSource('/api/events');
  events.onmessage = (event) => showState(JSON.parse(event.data));
  events.onerror = () => say('pose-send is not answering: is it still running?', true);
}

wire();
