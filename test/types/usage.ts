// Compiled with tsc --noEmit in the tests: the declarations beside the modules describe
// what Velmora may call, and reject what it may not.
import * as keysOpener from '../../electron/addon/keys-opener/index';
import * as titleProbe from '../../electron/addon/title-probe/index';
import * as uiaOpener from '../../electron/addon/uia-opener/index';

async function calls(): Promise<void> {
  const opened: undefined = await keysOpener.openPatient('Praxis', '40213');
  await keysOpener.openPatient('Praxis', '40213', { escapeCount: 3, interKeyDelayMs: 0 });
  await keysOpener.openPatient('Praxis', '40213', {});
  await keysOpener.openPatient('Praxis', '40213', null);
  const options: keysOpener.KeysOpenOptions = { escapeDelayMs: 400, afterEscapeDelayMs: 600 };
  await keysOpener.openPatient('Praxis', '40213', options);

  const title: string | null = await titleProbe.getOpenedWindowTitle();
  await uiaOpener.openPatient('x.concept', '40213');

  // @ts-expect-error the patient number is a string
  await keysOpener.openPatient('Praxis', 40213);
  // @ts-expect-error no such option
  await keysOpener.openPatient('Praxis', '1', { escapeCounts: 3 });
  // @ts-expect-error the title may be null
  const notNull: string = await titleProbe.getOpenedWindowTitle();
  // @ts-expect-error two strings are needed
  await uiaOpener.openPatient('x.concept');
  void opened, title, notNull;
}
void calls;
