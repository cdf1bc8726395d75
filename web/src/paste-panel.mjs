// Pasting: text pasted into the terminal is typed as keys, or, when some of its lines
// would be read otherwise than they look, shown first in the paste panel; the panel
// (the header's "Paste a column") shows the lines it will type, one a line, takes one
// column of rows of several values, and can turn decimal commas into points.

import { heldLine, withDecimalPoint } from './held-line.mjs';
import { cleanPaste, columnsOf, linesToType } from './pasted-lines.mjs';
import { element } from './dom.mjs';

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
  /** @type {HTMLSelectElement} */
  #column = element('paste-column-choice');
  #columnRow = element('paste-column-row');
  /** @type {string | null} the text whose columns the choice lists */
  #columnsOf = null;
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
    element('paste-title').textContent = words.pasteTitleText;
    element('paste-intro').textContent = words.pasteIntro;
    this.#readButton.textContent = words.pasteRead;
    /** @type {Element} */ (this.#commas.nextElementSibling).textContent = words.pasteCommas;
    this.#typeButton.textContent = words.pasteType;
    element('paste-cancel').textContent = words.pasteCancel;
    this.#list.setAttribute('aria-label', words.pasteLines);
    /** @type {Element} */ (this.#column.previousElementSibling).textContent = words.pasteColumn;

    this.#text.addEventListener('input', () => this.#showLines());
    this.#commas.addEventListener('change', () => this.#showLines());
    this.#column.addEventListener('change', () => this.#showLines());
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
    this.#columnsOf = null;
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
    const column = this.#columnRow.hidden ? null : Number(this.#column.value);
    return linesToType(this.#text.value, { column, commas: this.#commas.checked });
  }

  // The choice of a column, where the text's lines are rows of several values; made
  // again only when the text changes.
  #chooseColumn() {
    const text = this.#text.value;
    if (text === this.#columnsOf) return;
    this.#columnsOf = text;
    const lines = linesToType(text);
    const columns = columnsOf(lines);
    this.#columnRow.hidden = columns === null;
    if (columns === null) {
      this.#column.replaceChildren();
      return;
    }
    this.#column.replaceChildren(...Array.from({ length: columns.count }, (_, k) => {
      const cells = linesToType(text, { column: k }).filter((c) => c !== '').slice(0, 3);
      const option = document.createElement('option');
      option.value = String(k);
      option.textContent = this.#words.pasteColumnOption(k + 1, cells);
      return option;
    }));
    this.#column.value = String(columns.chosen);
  }

  #showLines(note = '') {
    this.#chooseColumn();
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
    const columns = this.#columnRow.hidden ? '' : w.pasteColumnsNote(this.#column.options.length);
    this.#note.textContent = [note, columns, w.pasteCount(lines.length), commas > 0 ? w.pasteCommaNote(commas) : '']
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
