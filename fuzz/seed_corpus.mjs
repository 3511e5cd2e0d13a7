// Writes the conformance data's inputs as a seed corpus, one file per input.
//   node seed_corpus.mjs <urltestdata.json> <corpus dir>
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';

const [dataPath, dir] = process.argv.slice(2);
mkdirSync(dir, { recursive: true });
JSON.parse(readFileSync(dataPath, 'utf8'))
  .filter((c) => typeof c === 'object')
  .forEach((c, i) => writeFileSync(`${dir}/wpt-${i}`, c.input));
