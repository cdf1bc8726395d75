// The help panel under the header's Help: it opens just below the header, however many
// rows the header takes, and closes with its close button, Escape, or a tap or click
// anywhere outside it, the focus going back where the help was opened from.

/**
 * @param {HTMLDetailsElement} help the <details> whose summary opens the panel
 * @param {HTMLElement} header
 * @param {{ helpClose: string, helpCloseTitle: string }} words
 */
export function installHelp(help, header, words) {
  const summary = /** @type {HTMLElement} */ (help.querySelector('summary'));
  const close = /** @type {HTMLButtonElement} */ (help.querySelector('#help-close'));
  close.textContent = words.helpClose;
  close.title = words.helpCloseTitle;
  const place = () => {
    document.documentElement.style.setProperty('--header-bottom', `${header.getBoundingClientRect().bottom}px`);
  };
  const shut = () => {
    if (!help.open) return;
    help.open = false;
    summary.focus();
  };
  help.addEventListener('toggle', () => {
    if (help.open) place();
  });
  new ResizeObserver(() => { if (help.open) place(); }).observe(header);
  close.addEventListener('click', shut);
  // Escape is the help's while it is open, not a key for the terminal.
  window.addEventListener('keydown', (event) => {
    if (!help.open || event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    shut();
  }, true);
  document.addEventListener('pointerdown', (event) => {
    if (help.open && !help.contains(/** @type {Node} */ (event.target))) {
      help.open = false;
    }
  }, true);
}
