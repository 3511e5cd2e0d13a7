// Differential test of the URL parser against Node.js's URL: seeded random and mutated URL texts, each
// parsed by both, must give the same serialisation or both fail.
//   node differential.mjs <url_cli> <urltestdata.json> [cases] [seed]
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { domainToUnicode } from 'node:url';

const [cli, dataPath, casesArg = '6000', seedArg = '20260101'] = process.argv.slice(2);

// A small seeded generator (mulberry32), so that a failure can be replayed.
let state = Number(seedArg) >>> 0;
function random() {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];

// The characters and pieces that steer a URL parser, and some that look like them.
const pieces = [
  '\\', '/', '//', '@', ':', '#', '?', '%', '%2e', '%2E', '%2f', '%40', '%zz', '.', '..', '[', ']', '::',
  '\t', '\n', '\r', ' ', '0', '1', '7', '9', '08', '0x', '0X', 'f', '255', '256', '4294967295', '4294967296',
  '127.0.0.1', '1.2.3', '0x7f.1', '[::1]', '[1:2::3]', '::ffff:1.2.3.4', 'C:', 'c|', '|', ';', '=', '&',
  'localhost', 'example', 'com', 'xn--', 'xn--zca', 'a', 'B', '-', '_', '~', '^', '`', '{', '}', '<', '>',
  '"', "'", '\u3002', '\uff0e', '\uff0f', '\uff20', '\uff41', '\uff21', '\u00df', '\u00fc', '\u00e9', '\u03c2',
  '\u200d', '\u200c', '\u00ad', '\u2488', '\u0661', '\u05d0', '\ufffd', '\u{1f600}', '\u0000', '\u001f',
];
const schemes = [
  'http:', 'https:', 'HTTP:', 'ws:', 'wss:', 'ftp:', 'file:', 'FILE:', 'sc:', 'web+x:', 'mailto:', 'tel:',
  'data:', 'blob:', 'about:', 'javascript:', '',
];
const bases = [
  null, 'http://example.org/foo/bar', 'https://user:pass@host.example:8080/a/b?q#f', 'file:///C:/dir/file',
  'file://server/share/x', 'sc://opaque/a/b', 'sc:opaque', 'about:blank',
];

function randomText() {
  let text = pick(schemes);
  const count = 1 + Math.floor(random() * 12);
  for (let i = 0; i < count; ++i) {
    text += random() < 0.15 ? String.fromCodePoint(0x20 + Math.floor(random() * 0x3000)) : pick(pieces);
  }
  return text;
}

function mutate(text) {
  const chars = Array.from(text);
  const edits = 1 + Math.floor(random() * 3);
  for (let i = 0; i < edits; ++i) {
    const at = Math.floor(random() * (chars.length + 1));
    const op = random();
    if (op < 0.4) {
      chars.splice(at, 0, pick(pieces));
    } else if (op < 0.7 && chars.length > 0) {
      chars.splice(at, 1);
    } else {
      chars.splice(at, 1, pick(pieces));
    }
  }
  return chars.join('');
}

function nodeHref(input, base) {
  try {
    return 'OK ' + (base === null ? new URL(input) : new URL(input, base)).href;
  } catch {
    return 'FAIL';
  }
}

// Where this Node version and the URL Standard's conformance data disagree, the data wins. Each rule
// says which inputs it covers; both parsers still ran, and only these may differ.
// Scripts written right to left, for telling a Bidi domain name.
const rightToLeft =
  /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}\p{Script=Hanifi_Rohingya}\p{Script=Mende_Kikakui}\p{Script=Yezidi}]/u;

const knownDivergences = [
  {
    // "non-special:opaque  #hi": a space that ends an opaque path is written "%20" so that it survives a
    // reparse; this Node keeps it as a space.
    name: 'opaque path space before ? or #',
    matches: (input, base, ours, theirs) =>
      ours.startsWith('OK ') && theirs.startsWith('OK ') && theirs.replace(/ (?=[?#])/, '%20') === ours,
  },
  {
    // "foo://host/^": "^" is in the path percent-encode set; this Node leaves it in paths.
    name: 'caret in a path',
    matches: (input, base, ours, theirs) => {
      if (!ours.startsWith('OK ') || !theirs.startsWith('OK ')) {
        return false;
      }
      const url = new URL(theirs.slice(3));
      const fixed = url.href.replace(url.pathname, () => url.pathname.replaceAll('^', '%5E'));
      return url.pathname.startsWith('/') && 'OK ' + fixed === ours;
    },
  },
  {
    // "http://a.b.c.xn--pokxncvks": an ASCII host is only lower-cased, its "xn--" labels are not checked
    // as Punycode; this Node rejects them.
    name: 'ASCII xn-- label',
    matches: (input, base, ours, theirs) => {
      const host = /^OK [a-z][a-z0-9+.-]*:\/\/(?:[^@/]*@)?([^/:?#]*)/.exec(ours);
      return theirs === 'FAIL' && host !== null && host[1].split('.').some((label) => label.startsWith('xn--'));
    },
  },
  {
    // "https://\u05d0a/": once a domain has a right-to-left label, every label must pass the Bidi rule
    // (CheckBidi); this Node does not check it. The conformance data leaves Bidi cases out.
    name: 'Bidi rule',
    matches: (input, base, ours, theirs) =>
      ours === 'FAIL' && theirs.startsWith('OK ') &&
      rightToLeft.test(
        domainToUnicode(new URL(theirs.slice(3)).hostname)),
  },
  {
    // "sc://h/a/..", "about:/..": a ".." that empties a path leaves the empty segment, "/" (path state,
    // step 1.2.2); this Node drops it for non-special schemes.
    name: 'dot-dot emptying a non-special path',
    matches: (input, base, ours, theirs) =>
      theirs.startsWith('OK ') && ours.replace(/^(OK [^:]+:(?:\/\/[^/?#]*)?)\/(?=[?#]|$)/, '$1') === theirs,
  },
  {
    // "http://h////.x/..": this Node sometimes leaves "." and ".." segments in a path after empty segments;
    // a serialised path never has them.
    name: 'unresolved dot segment',
    matches: (input, base, ours, theirs) => {
      if (!ours.startsWith('OK ') || !theirs.startsWith('OK ')) {
        return false;
      }
      const path = new URL(theirs.slice(3)).pathname;
      return path.startsWith('/') && path.split('/').some((segment) => segment === '.' || segment === '..');
    },
  },
  {
    // "ftp://%2Exn--xn--\uff0ea": in a domain that goes through UTS 46, a Punycode label that decodes to
    // ASCII only is an error; this Node accepts it.
    name: 'Punycode label decoding to ASCII',
    matches: (input, base, ours, theirs) =>
      ours === 'FAIL' && theirs.startsWith('OK ') &&
      new URL(theirs.slice(3)).hostname.split('.').some(
        (label) => label.startsWith('xn--') && /^[\x00-\x7f]*$/.test(domainToUnicode(label))),
  },
  {
    // "http://\u0301a/": a label must not begin with a combining mark; this Node accepts one.
    name: 'leading combining mark',
    matches: (input, base, ours, theirs) =>
      ours === 'FAIL' && theirs.startsWith('OK ') &&
      domainToUnicode(new URL(theirs.slice(3)).hostname).split('.').some((label) => /^\p{M}/u.test(label)),
  },
  {
    // A relative input on a base with an opaque path fails unless it starts with "#" (no scheme state,
    // step 1); this Node resolves some of them. No conformance case covers it.
    name: 'relative input on an opaque base',
    matches: (input, base, ours, theirs) =>
      ours === 'FAIL' && base !== null && !new URL(base).pathname.startsWith('/') &&
      theirs.startsWith('OK ' + new URL(base).protocol),
  },
];

// The conformance cases themselves come first, each with its own base; then the generated ones.
const wptCases = JSON.parse(readFileSync(dataPath, 'utf8')).filter((c) => typeof c === 'object');
const wptInputs = wptCases.map((c) => c.input);
const cases = wptCases.map((c) => ({ input: c.input, base: c.base }));
for (let i = 0; i < Number(casesArg); ++i) {
  const input = random() < 0.5 ? mutate(pick(wptInputs)) : randomText();
  cases.push({ input, base: pick(bases) });
}

const hex = (s) => Buffer.from(s, 'utf8').toString('hex');
const run = spawnSync(cli, {
  input: cases.map((c) => hex(c.input) + (c.base === null ? '' : ' ' + hex(c.base))).join('\n') + '\n',
  maxBuffer: 1 << 28,
});
if (run.status !== 0) {
  console.error(`url_cli failed: status ${run.status} ${run.stderr}`);
  process.exit(1);
}
const ours = run.stdout.toString('utf8').split('\n');

let disagreements = 0;
const known = new Map();
cases.forEach((c, i) => {
  const theirs = nodeHref(c.input, c.base);
  if (ours[i] === theirs) {
    return;
  }
  const rule = knownDivergences.find((d) => d.matches(c.input, c.base, ours[i], theirs));
  if (rule) {
    known.set(rule.name, (known.get(rule.name) ?? 0) + 1);
    return;
  }
  ++disagreements;
  console.log(`input ${JSON.stringify(c.input)} base ${JSON.stringify(c.base)}\n  ours: ${ours[i]}\n  node: ${theirs}`);
});
console.log(`${cases.length} cases, ${disagreements} disagreements (node ${process.version}); known divergences:`);
for (const [name, count] of known) {
  console.log(`  ${name}: ${count}`);
}
process.exit(disagreements === 0 ? 0 : 1);
