// What the browser tests read on the page's window: the hooks of the tests' build of the
// page (src/hooks.mjs), the module its loader compiles, and what engines.mjs puts there
// (the page's errors, a download caught on its way).
interface Window {
  testg: any;
  testgModule: Promise<WebAssembly.Module>;
  testgErrors: string[];
  testgSaved: Promise<{ name: string, bytes: string }> | null;
}
