// What build-page.mjs puts before the page's modules: the module in base64 and the
// terminal emulator's class.
declare const TESTG_WASM_BASE64: string;
declare const Terminal: typeof import('@xterm/xterm').Terminal;
interface Window { testg: unknown }
