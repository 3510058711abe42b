// The page end to end in a real browser: headless Chromium driven by puppeteer-core chooses a
// GPX on pose-send --ui's page, plays it, pauses, seeks with the slider and changes the speed,
// while a UDP socket on loopback receives what pose-send sends.
//
//   node UiBrowserTest.js POSE_SEND OUTPUT_DIR
// Exits 77 (skipped) where Chromium or puppeteer-core is missing.
'use strict';
const { spawn } = require('child_process');
const dgram = require('dgram');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const SKIPPED = 77;
const [poseSend, outputDir] = process.argv.slice(2);
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (error) {
  console.log('skipped: puppeteer-core is not installed (./dev installs it into build/ui-test)');
  process.exit(SKIPPED);
}
if (!chromium) {
  console.log('skipped: no chromium to run the page in');
  process.exit(SKIPPED);
}

function check(condition, what) {
  if (!condition) {
    throw new Error('failed: ' + what);
  }
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Bounded waits only: a broken page fails the test instead of hanging it.
async function until(what, condition, seconds = 10) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await condition();
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new Error('failed: ' + what + ' within ' + seconds + ' s');
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Ten minutes northwards at a fix a second, weaving east and west; the latitude tells the time.
function writeFlight() {
  let text = '<?xml version="1.0"?>\n<gpx version="1.1" creator="test" ' +
    'xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>\n';
  for (let i = 0; i <= 600; ++i) {
    const time = '12:' + String(Math.floor(i / 60)).padStart(2, '0') + ':' +
      String(i % 60).padStart(2, '0');
    text += '<trkpt lat="' + (47 + i * 0.0001).toFixed(6) + '" lon="' +
      (11 + 0.01 * Math.sin(i / 60)).toFixed(6) + '"><ele>' + (1000 + i).toFixed(0) +
      '</ele><time>2024-05-01T' + time + 'Z</time></trkpt>\n';
  }
  const flight = path.join(outputDir, 'weave.gpx');
  fs.writeFileSync(flight, text + '</trkseg></trk></gpx>\n');
  return flight;
}

async function main() {
  fs.mkdirSync(outputDir, { recursive: true });
  const flight = writeFlight();
  const receiver = dgram.createSocket('udp4');
  const datagrams = [];
  receiver.on('message', (message) => datagrams.push(message.toString()));
  await new Promise((resolve) => receiver.bind(0, '127.0.0.1', resolve));
  const port = await freePort();
  const sender = spawn(poseSend, ['--ui', '127.0.0.1:' + port, '--rate', '50', '--to',
    '127.0.0.1:' + receiver.address().port], { stdio: ['ignore', 'pipe', 'inherit'] });
  let console_ = '';
  sender.stdout.on('data', (data) => { console_ += data; });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pose-send-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');  // Chromium refuses to start its sandbox as root
  }
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  try {
    await until('the page served', () => console_.includes('the page is at'));
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto('http://127.0.0.1:' + port + '/');
    const byName = (name) => page.waitForSelector('aria/' + name);

    // Chromium's accessibility tree gives a file input's name to a button inside it, which the
    // aria query does not reach: the input by the name it is given.
    const file = await page.waitForSelector('input[type=file][aria-label="Flight file"]');
    await file.uploadFile(flight);
    await until('the file told', async () =>
      (await page.$eval('#info', (e) => e.textContent)).includes('GPX, 601 fixes'));
    check(datagrams.length === 0, 'nothing is sent before Play');

    await (await byName('Play')).click();
    await until('datagrams at the listener', () => datagrams.length >= 10);
    const state = () => page.evaluate(async () => (await fetch('/api/state')).json());
    await until('the position moving', async () => (await state()).position > 0.5);

    await (await byName('Pause')).click();
    await until('paused', async () => (await state()).paused);
    const held = (await state()).position;
    await new Promise((resolve) => setTimeout(resolve, 300));
    check(Math.abs((await state()).position - held) < 1e-9, 'the position held while paused');

    // The slider dragged to 300 s: a change, as a user's release of it makes.
    const slider = await byName('Position');
    await slider.evaluate((e) => {
      e.value = '300';
      e.dispatchEvent(new Event('input', { bubbles: true }));
      e.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await until('the seek', async () => Math.abs((await state()).position - 300) < 0.01);
    await until('a pose from 300 s', () => {
      const last = datagrams[datagrams.length - 1].split(' ');
      return Math.abs(Number(last[3]) - (47 + 300 * 0.0001)) < 1e-6;
    });

    await (await byName('Speed')).select('4');
    await until('the speed', async () => (await state()).speed === 4);
    await (await byName('Play')).click();
    await until('playing at four times', async () => (await state()).position > 302);
    await until('what goes out shown', async () =>
      (await page.$eval('#out', (e) => e.textContent)).includes('Latitude'));
    await (await byName('Loop')).click();
    await until('the loop', async () => (await state()).loop);
    await page.screenshot({ path: path.join(outputDir, 'page.png') });
    console.log('passed; the screenshot is ' + path.join(outputDir, 'page.png'));
  } finally {
    await browser.close();
    sender.kill('SIGINT');
    receiver.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
