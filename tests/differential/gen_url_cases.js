#!/usr/bin/env node
// Generates tricky URL inputs, parses each with Node's URL class and writes one
// JSON object per line: {input, base, href, origin} or {input, base, failure}.
// The C++ driver (url_differential) parses the same inputs and compares.
// Usage: gen_url_cases.js OUT_FILE [COUNT] [SEED]
'use strict';
const fs = require('fs');

const out = process.argv[2];
const count = Number(process.argv[3] || 120000);
let seed = Number(process.argv[4] || 20240611) >>> 0;

// Deterministic PRNG (mulberry32), so that every run checks the same corpus.
function random() {
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const chance = (p) => random() < p;

const schemes = ['http', 'HTTP', 'hTtPs', 'https', 'ws', 'WSS', 'ftp', 'file', 'FILE', 'zun', 'ZUN',
  'tnwzun', 'tnwZun', 'blob', 'data', 'mailto', 'javascript', 'web+demo', 'a', 'x-y.z', '1http', 'ht tp', ''];
const afterScheme = [':', '://', '://', '://', ':/', ':\\\\', ':///', ':\\/', ':/\\', ':////', '://\\'];
const userinfos = ['', '', '', 'user@', 'user:pass@', 'u:p:q@', '@', ':@', 'a@b@', '%40@', 'us er@',
  '\u00fc@', 'user:@', ':pass@', 'a%3Ab@', 'x:y@z@', '\t@', '[@', 'u;v=w@'];
const hosts = ['example.com', 'EXAMPLE.com', 'app.lumeno.example', 'App.Lumeno.Example', 'lumeno.example',
  'xn--nxasmq6b', 'xn--nxasmq6b.com', '\u00c9XAMPLE.com', 'm\u00fcnchen.de', '\u4f8b\u3048.\u30c6\u30b9\u30c8',
  '%65xample.com', 'ex%2Eample', '%E4%BE%8B.jp', '%ff.com', 'exa mple', '127.0.0.1', '0x7f.1', '0177.0.0.1',
  '2130706433', '1.2.3', '0x', '0x.0x.0', '1.2.3.4.5', '256.0.0.1', '1.2.3.256', '4294967295', '4294967296',
  '[::1]', '[1:2::3]', '[::ffff:1.2.3.4]', '[0:0:0:0:0:0:0:1]', '[1::]', '[::1', '[g::1]', '[1:2:3:4:5:6:7:8]',
  '[::1.2.3]', '[1:0::0:1]', '[::127.0.0.1]', '', 'localhost', 'LOCALHOST', 'a..b', '.', '..', 'host.',
  'ho%00st', 'ho^st', 'ho|st', 'a<b', 'a%b', 'ho~st', '\u00df.de', 'xn--a', 'xn--', 'xn--zca', 'a.xn--',
  '\u200d.com', '\uff25\uff38\uff21\uff2d\uff30\uff2c\uff25\uff0e\uff43\uff4f\uff4d', '1.2.3.09', '09.1', '0x1g',
  'foo.09', 'foo.0x', '1.0x', 'a.1', 'example.com.', 'sub_domain.example', '-a-.com', '\u0662.com',
  'a\u3002b', '\u00ad.com', 'xn--ls8h', '\ud83d\udca9.la', 'C:', 'c|', 'h\u00a0st', 'ex\u2024ample'];
const ports = ['', '', '', ':', ':80', ':443', ':8080', ':065535', ':65535', ':65536', ':0', ':-1', ':8a', ':21',
  ':0000000000080', ': 80'];
const paths = ['', '', '/', '/a/b', '/./a', '/../a', '/a/../../b', '/a/%2e%2E/b', '/.%2e/', '\\a\\b', '/a b',
  '/\u00e4', '/%zz', '/C:/x', '/c|/x', '//a', '/a/./', '/{}`^', '/%2F', '/a/..', '/a/.', '/..', '/x/%2e',
  '/C|', '/C:/../..', '/;a=b', '/\u0000x', '/a\\..\\b', '/a\u00a0b', '/~user', '/@x', '/a:b', 'x/y',
  '/%', '/\ufeff', '/"<>'];
const queries = ['', '', '', '?', '?a=b&c=d', '?a b', '?\'"', '?\u00e4', '?%41', '?a=1&&b', '?`{}', '?callbackUrl=%2Fx',
  '?x#y', '??'];
const fragments = ['', '', '', '#', '#f', '# x', '#`<>', '#\u00e4', '#a#b', '#%20', '#\u0000'];
const noise = ['\t', '\n', '\r', '\u0000', '\u0001', '\u001f', ' ', '\u007f', '\u00a0', '\\', '/', '%', '.'];

const bases = ['http://example.com/a/b?q#f', 'https://app.lumeno.example/desktop', 'file:///C:/a/b',
  'file://host/dir/file', 'zun://activity/x?y=1', 'tnwzun:opaque', 'tnwzun:/a/b', 'zun://h', 'http://h',
  'data:text/plain,x', 'web+demo:/.//not-a-host/', 'ftp://u:p@h:21/a', 'file:///', 'http://[::1]:8080/p/'];
const relatives = ['../x', '//host/p', '?q', '#f', '/p', 'x', '\\\\x', 'C|/x', '.', '..', '', ':foo', 'http:x',
  'file:x', 'https:/x', 'zun:x', '///x', '\\x', '/C:', 'a/../../b', '..\\..\\x', '//', '//@', '/\\host',
  '  x  ', '?', '#', 'tnwzun:y', 'tnwzun://u@h:1/p', '//[::1]/', './/x', 'c:\\x', '/..//x'];

function mixCase(s) {
  if (!chance(0.3)) return s;
  return [...s].map((c) => (chance(0.5) ? c.toUpperCase() : c.toLowerCase())).join('');
}

function addNoise(s) {
  const chars = [...s];
  const n = chance(0.35) ? 1 + Math.floor(random() * 3) : 0;
  for (let i = 0; i < n; i++) chars.splice(Math.floor(random() * (chars.length + 1)), 0, pick(noise));
  let text = chars.join('');
  if (chance(0.08)) text = pick([' ', '\u0000', '\t', '\u001f ']) + text;
  if (chance(0.08)) text += pick([' ', '\u0001', '\n', ' \u0000']);
  return text;
}

function absoluteInput() {
  const scheme = pick(schemes);
  const parts = [scheme, pick(afterScheme), pick(userinfos), mixCase(pick(hosts)), pick(ports),
    pick(paths), pick(queries), pick(fragments)];
  if (chance(0.2)) parts[5] += pick(paths);
  return addNoise(parts.join(''));
}

function relativeInput() {
  let text = pick(relatives);
  if (chance(0.4)) text += pick(paths);
  if (chance(0.3)) text += pick(queries) + pick(fragments);
  return addNoise(mixCase(text));
}

function parseWithNode(input, base) {
  try {
    const url = base === null ? new URL(input) : new URL(input, base);
    return {href: url.href, origin: url.origin};
  } catch (e) {
    return null;
  }
}

const lines = [];
for (let i = 0; i < count; i++) {
  const relative = chance(0.3);
  const base = relative ? pick(bases) : (chance(0.1) ? pick(bases) : null);
  const input = relative ? relativeInput() : absoluteInput();
  const result = parseWithNode(input, base);
  const record = {input, base};
  if (result === null) record.failure = true;
  else Object.assign(record, result);
  lines.push(JSON.stringify(record));
}
fs.writeFileSync(out, lines.join('\n') + '\n');
