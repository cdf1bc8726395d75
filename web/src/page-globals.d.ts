// What the page's loader (page.html) gives the page's modules: the module being compiled;
// and what the tests' build of the page adds (hooks.mjs).
interface Window { testg: unknown; testgModule: Promise<WebAssembly.Module> }
