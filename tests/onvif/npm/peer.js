// Drives the fake ONVIF device with the npm package "onvif": discovery, login, PTZ with a
// preset round trip, and events by pull point. Prints one JSON line per step; the test
// raises an event when it reads the "waiting" step.
'use strict';
const path = require('path');
const { Cam, Discovery } = require(path.join(process.argv[2], 'onvif'));
const [user, password] = [process.argv[3], process.argv[4]];

function say(step, value) {
  console.log(JSON.stringify({ step, value }));
}

function call(cam, fn, options) {
  return new Promise((resolve, reject) => {
    const done = (err, data) => (err ? reject(err) : resolve(data));
    if (options === undefined) cam[fn](done);
    else cam[fn](options, done);
  });
}

async function main() {
  const found = await new Promise((resolve, reject) =>
    Discovery.probe({ timeout: 2000, resolve: false }, (err, cams) => (err && !cams ? reject(err) : resolve(cams || []))));
  const matches = found.map((m) => m.probeMatches.probeMatch);
  say('discovered', matches.map((m) => ({ address: m.endpointReference.address, xaddrs: m.XAddrs })));
  const url = new URL(matches[0].XAddrs.split(' ')[0]);

  const cam = new Cam({ hostname: url.hostname, port: url.port, path: url.pathname, username: user,
                        password, autoconnect: false });
  await call(cam, 'connect');
  say('connected', cam.activeSource ? cam.activeSource.profileToken : null);

  await call(cam, 'continuousMove', { x: 0.5, y: 0, zoom: 0 });
  await call(cam, 'stop', { panTilt: true, zoom: true });
  say('moved', true);
  await call(cam, 'setPreset', { presetName: 'Dock' });
  const presets = await call(cam, 'getPresets', {});
  say('presets', Object.keys(presets).map((name) => ({ name, token: presets[name].$.token })));
  const token = presets.Dock.$.token;
  await call(cam, 'gotoPreset', { preset: token });
  say('preset-goto', token);
  await call(cam, 'removePreset', { presetToken: token });
  const after = await call(cam, 'getPresets', {});
  say('presets-after-remove', Object.keys(after).length);

  const event = new Promise((resolve) => cam.on('event', resolve));
  say('waiting', true);
  const message = await event;
  const data = message.message.message.data.simpleItem;
  const items = Array.isArray(data) ? data : [data];
  say('event', { topic: message.topic._, items: items.map((i) => i.$) });
  cam.removeAllListeners('event');
  process.exit(0);
}

main().catch((err) => {
  say('error', String(err && err.message ? err.message : err));
  process.exit(1);
});
