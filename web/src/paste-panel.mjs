// Pasting: text pasted into the terminal is typed as keys, or, when some of its lines
// would be read otherwise than they look, shown first in the paste panel; the panel
// (the header's "Paste a column") shows the lines it will type, one a line, and can turn
// decimal commas into points.

import { heldLine, withDecimalPoint } from './held-line.mjs';
import { element } from './dom.mjs';

// A paste's text as keys: its line ends as LF, its control characters other than TAB and
// the line ends gone (a pasted ^C or ^D is no key of the operator's).
/** @param {string} text */
export function cleanPaste(text) {
  return text.replace(/\r\n?/g, '\n').replace(/[\x00-\x08\x0b-\x1f\x7f-\x9f]/g, '');
}

// At most this many lines are listed; the rest are counted.
const listed = 200;

export class PastePanel {
  #words;
  #type;
  #canType;
  #done;
  /** @type {HTMLDialogElement} */
  #dialog = element('paste-panel');
  /** @type {HTMLTextAreaElement} */
  #text = element('paste-text');
  /** @type {HTMLInputElement} */
  #commas = element('paste-commas');
  #list = element('paste-lines');
  #note = element('paste-note');
  /** @type {HTMLButtonElement} */
  #typeButton = element('paste-type');
  #readButton = element('paste-read');

  /**
   * @param {import('./words.mjs').PageWords} words
   * @param {{ type: (keys: string) => void, canType: () => boolean, done: () => void }} run
   *   type(keys): the keys typed into the run; canType(): a run takes keys now;
   *   done(): the panel was left (the terminal takes the focus back)
   */
  constructor(words, { type, canType, done }) {
    this.#words = words;
    this.#type = type;
    this.#canType = canType;
    this.#done = done;
    this.#dialog.lang = words.lang;
    element('paste-title').textContent = words.pasteTitleText;
    element('paste-intro').textContent = words.pasteIntro;
    this.#readButton.textContent = words.pasteRead;
    /** @type {Element} */ (this.#commas.nextElementSibling).textContent = words.pasteCommas;
    this.#typeButton.textContent = words.pasteType;
    element('paste-cancel').textContent = words.pasteCancel;
    this.#list.setAttribute('aria-label', words.pasteLines);

    this.#text.addEventListener('input', () => this.#showLines());
    this.#commas.addEventListener('change', () => this.#showLines());
    this.#readButton.addEventListener('click', () => this.#readClipboard());
    this.#typeButton.addEventListener('click', () => {
      const lines = this.#lines();
      this.#dialog.close();
      if (this.#canType() && lines.length > 0) this.#type(lines.map((line) => `${line}\n`).join(''));
      this.#done();
    });
    this.#dialog.addEventListener('close', () => this.#done());
  }

  /**
   * Text pasted into the terminal: typed as keys, each line ending with a line end that
   * the line editor never holds back; or, when a line would be read otherwise than it
   * looks, shown in the panel to be seen before it is typed.
   * @param {string} text
   */
  pasted(text) {
    if (!this.#canType()) return;
    const clean = cleanPaste(text);
    if (clean === '') return;
    const complete = clean.split('\n').slice(0, -1);
    if (complete.some((line) => heldLine(line) !== null)) {
      this.open(clean, this.#words.pasteHeld);
      return;
    }
    this.#type(clean);
    this.#done();
  }

  /**
   * The panel opened with `text` in its box and `note` above its lines.
   * @param {string} [text]
   * @param {string} [note]
   */
  open(text = '', note = '') {
    this.#text.value = text;
    this.#commas.checked = false;
    this.#showLines(note);
    if (!this.#dialog.open) this.#dialog.showModal();
    (text === '' ? this.#readButton : this.#text).focus();
  }

  close() {
    if (this.#dialog.open) this.#dialog.close();
  }

  // The lines the panel would type.
  #lines() {
    const lines = cleanPaste(this.#text.value).split('\n');
    if (lines.at(-1) === '') lines.pop();
    return this.#commas.checked ? lines.map(withDecimalPoint) : lines;
  }

  #showLines(note = '') {
    const lines = this.#lines();
    const w = this.#words;
    this.#list.replaceChildren(...lines.slice(0, listed).map((line) => {
      const item = document.createElement('li');
      item.textContent = line.replace(/\t/g, ' ');
      return item;
    }));
    if (lines.length > listed) {
      const more = document.createElement('li');
      more.textContent = w.pasteMore(lines.length - listed);
      more.style.listStyle = 'none';
      this.#list.append(more);
    }
    const commas = lines.filter((line) => withDecimalPoint(line) !== line).length;
    this.#note.textContent = [note, w.pasteCount(lines.length), commas > 0 ? w.pasteCommaNote(commas) : '']
      .filter(Boolean).join(' ');
    this.#typeButton.disabled = lines.length === 0 || !this.#canType();
  }

  async #readClipboard() {
    try {
      this.#text.value = await navigator.clipboard.readText();
      this.#showLines();
    } catch {
      this.#note.textContent = this.#words.pasteNoClipboard;
    }
    this.#text.focus();
  }
}
