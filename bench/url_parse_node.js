#!/usr/bin/env node
// Parses every URL of url_corpus.txt with Node's URL class, as
// url_parse_bench.cpp does with ours, and prints the mean time per URL.
// Usage: url_parse_node.js [CORPUS]
'use strict';
const fs = require('fs');
const path = require('path');

const file = process.argv[2] || path.join(__dirname, 'url_corpus.txt');
const corpus = fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.length > 0);

function parseAll() {
  let ok = 0;
  for (const line of corpus) {
    try {
      const url = new URL(line);
      if (url.href.length > 0) ok++;
    } catch (e) {
      // failures count as parsed inputs too
    }
  }
  return ok;
}

function measure(rounds) {
  const start = process.hrtime.bigint();
  let sink = 0;
  for (let i = 0; i < rounds; i++) sink += parseAll();
  const ns = Number(process.hrtime.bigint() - start);
  return {nsPerUrl: ns / (rounds * corpus.length), sink};
}

measure(200);  // warm-up: let the JIT settle
const runs = [];
for (let i = 0; i < 5; i++) runs.push(measure(500).nsPerUrl);
runs.sort((a, b) => a - b);
console.log(`node ${process.version}: ${corpus.length} URLs, ${runs[2].toFixed(1)} ns per URL (median of 5)`);
