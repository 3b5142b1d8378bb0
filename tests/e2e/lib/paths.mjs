// Where the programs under test are and where the suite writes what a person can look at.
import { dirname, join, resolve } from 'node:path';

const binDir = resolve(process.env.SPARVEL_E2E_BIN_DIR || 'bin');
const outDir = resolve(process.env.SPARVEL_E2E_OUT_DIR || dirname(binDir));

export const paths = {
  binDir,
  // The suite drives the test build, which allows automation; the shipped program never does.
  driven: join(binDir, 'sparvel-automation'),
  shipped: join(binDir, 'sparvel'),
  agent: join(binDir, 'sparvel-hook'),
  simdesk: join(binDir, 'sparvel-simdesk'),
  screenshots: join(outDir, 'e2e-screenshots'),
  logs: join(outDir, 'e2e-logs'),
};
