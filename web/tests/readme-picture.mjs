// node web/tests/readme-picture.mjs OUT.png: the picture of the page in the
// README, with two files converted and the CAS filter's selective-import
// dialog open over them.
import { PageUnderTest, example, launchBrowser } from './support.mjs';

const session = await launchBrowser({ isolated: true });
try {
  const page = await PageUnderTest.open(session);
  await page.page.setViewport({ width: 1000, height: 900, deviceScaleFactor: 1 });
  await page.setSettings('[CA]\r\nOpts=1\r\n');
  await page.choose('ris');
  await page.give([example('zeolites.isi')]);
  await page.result('zeolites.isi');
  await page.choose('bibtex');
  await page.give([example('catalysis.CA')]);
  await page.waitForDialog('SELECT');
  await page.page.screenshot({ path: process.argv[2] || 'page.png' });
} finally {
  await session.close();
}
