// The page users get: put together, and its first run started.
import { page } from './page.mjs';

page.start();
