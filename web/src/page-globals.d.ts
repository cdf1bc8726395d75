// What the page's loader (page.html) and build-page.mjs give the page's modules: the
// terminal emulator's class, and the module being compiled.
declare const Terminal: typeof import('@xterm/xterm').Terminal;
interface Window { testg: unknown; testgModule: Promise<WebAssembly.Module> }
