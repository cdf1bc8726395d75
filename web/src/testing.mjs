// The page the browser tests and benchmarks load: the users' page with window.testg
// installed before its first run starts.
import { page } from './page.mjs';
import { installHooks } from './hooks.mjs';

installHooks(page);
page.start();
