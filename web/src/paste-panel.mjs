// Pasting: text pasted into the terminal is typed as keys, or, when some of its lines
// would be read otherwise than they look, would go past the prompt it was pasted at, or
// are no numbers, shown first in the paste panel; the panel (the header's "Paste a
// column") shows the lines it will type, one a line, each marked where it is typed
// otherwise than pasted or left out, takes one column of rows of several values, and
// reads the numbers as the paste's own way of writing them says.

import { heldLine, isNumber, lineEnd, readAs, typedKeys } from './held-line.mjs';
import { cellsOf, cleanPaste, columnsOf, goesOn, goesPast, planOf, sizes } from './pasted-lines.mjs';
import { element } from './dom.mjs';

// At most this many lines are listed; the rest are counted.
const listed = 200;

/** @typedef {import('./pasted-lines.mjs').Place} Place */

export class PastePanel {
  #words;
  #type;
  #canType;
  #place;
  #done;
  /** @type {HTMLDialogElement} */
  #dialog = element('paste-panel');
  /** @type {HTMLTextAreaElement} */
  #text = element('paste-text');
  /** @type {HTMLSelectElement} */
  #column = element('paste-column-choice');
  #columnRow = element('paste-column-row');
  /** @type {HTMLSelectElement} */
  #reading = element('paste-reading-choice');
  #readingRow = element('paste-reading-row');
  /** @type {HTMLInputElement} */
  #keepText = element('paste-keep-text');
  #textRow = element('paste-text-row');
  /** @type {HTMLInputElement} */
  #sizeFirst = element('paste-size');
  #sizeRow = element('paste-size-row');
  /** @type {string | null} the text whose columns and readings the choices list */
  #choicesOf = null;
  #list = element('paste-lines');
  #note = element('paste-note');
  /** @type {HTMLButtonElement} */
  #typeButton = element('paste-type');
  #readButton = element('paste-read');
  /** @type {string[]} values a paste had beyond the sample's size, for the next cycle */
  #kept = [];
  #opening = '';

  /**
   * @param {import('./words.mjs').PageWords} words
   * @param {{ type: (keys: string) => void, canType: () => boolean, place: () => Place, done: () => void }} run
   *   type(keys): the keys typed into the run; canType(): a run takes keys now;
   *   place(): where the run's dialogue is; done(): the panel was left (the terminal
   *   takes the focus back)
   */
  constructor(words, { type, canType, place, done }) {
    this.#words = words;
    this.#type = type;
    this.#canType = canType;
    this.#place = place;
    this.#done = done;
    element('paste-title').textContent = words.pasteTitleText;
    element('paste-intro').textContent = words.pasteIntro;
    this.#readButton.textContent = words.pasteRead;
    element('paste-cancel').textContent = words.pasteCancel;
    this.#list.setAttribute('aria-label', words.pasteLines);
    /** @type {Element} */ (this.#column.previousElementSibling).textContent = words.pasteColumn;
    /** @type {Element} */ (this.#reading.previousElementSibling).textContent = words.pasteReading;
    /** @type {Element} */ (this.#keepText.nextElementSibling).textContent = words.pasteKeepText;

    this.#text.addEventListener('input', () => this.#show());
    for (const control of [this.#column, this.#reading, this.#keepText, this.#sizeFirst]) {
      control.addEventListener('change', () => this.#show());
    }
    this.#readButton.addEventListener('click', () => this.#readClipboard());
    this.#typeButton.addEventListener('click', () => {
      const { keys, left } = this.#typing();
      this.#dialog.close();
      if (this.#canType() && keys.length > 0) {
        this.#kept = left;
        this.#type(typedKeys(keys));
      }
      this.#done();
    });
    this.#dialog.addEventListener('close', () => this.#done());
  }

  /**
   * Text pasted into the terminal: typed as keys, each line ending with a line end that
   * the line editor never holds back; or shown in the panel to be seen before it is
   * typed, when a line would be read otherwise than it looks, is no number where values
   * are asked for, or goes past the values that the prompt it was pasted at takes.
   * @param {string} text
   */
  pasted(text) {
    if (!this.#canType()) return;
    const clean = cleanPaste(text);
    if (clean === '') return;
    const complete = clean.split(lineEnd.pasted).slice(0, -1);
    const place = this.#place();
    // At the observations' prompt a line that is no number is a header, not a value.
    const header = (/** @type {string} */ line) => place.at === 'observations' && line.trim() !== '' && !isNumber(line);
    if (goesPast(complete, place) || complete.some((line) => heldLine(line) !== null || header(line))) {
      this.open(clean, this.#words.pasteHeld);
      return;
    }
    this.#type(clean);
    this.#done();
  }

  /**
   * The panel opened with `text` in its box (the values kept from the last paste where
   * none is given) and `note` above its lines.
   * @param {string} [text]
   * @param {string} [note]
   */
  open(text = '', note = '') {
    const kept = text === '' && this.#kept.length > 0;
    this.#text.value = kept ? typedKeys(this.#kept) : text;
    this.#opening = kept ? this.#words.pasteKept(this.#kept.length) : note;
    this.#choicesOf = null;
    this.#keepText.checked = false;
    this.#sizeFirst.checked = true;
    this.#show();
    if (!this.#dialog.open) this.#dialog.showModal();
    (this.#text.value === '' ? this.#readButton : this.#text).focus();
  }

  close() {
    if (this.#dialog.open) this.#dialog.close();
  }

  // The cells of the column chosen, or the lines where there are no columns.
  #cells() {
    return cellsOf(this.#text.value, this.#columnRow.hidden ? null : Number(this.#column.value));
  }

  #plan() {
    const reading = this.#reading.value === '' ? null : this.#reading.value;
    return planOf(this.#cells(), { reading: this.#readingRow.hidden ? null : reading, keepText: this.#keepText.checked });
  }

  // What the panel would type: the lines (the size first, where asked), and the values
  // left over beyond the sample's size.
  #typing() {
    const plan = this.#plan();
    const lines = plan.plan.filter((c) => !c.out).map((c) => c.typed);
    /** @type {Place} */
    const place = this.#canType() ? this.#place() : { at: 'other' };
    // The values typed (all but those left over), and the keys that type them.
    let values = lines;
    /** @type {string[]} */
    let size = [];
    // A session is typed whole, its own size first.
    const session = goesOn(lines, place);
    if (!session && place.at === 'observations' && lines.length > place.left) {
      values = lines.slice(0, place.left);
    } else if (!session && place.at === 'size' && this.#sizeOffered(lines.length) && this.#sizeFirst.checked) {
      values = lines.slice(0, sizes.most);
      size = [String(values.length)];
    }
    const left = lines.slice(values.length);
    const keys = plan.reading === null ? [] : [...size, ...values];
    return { keys, values: values.length, left, plan, place, lines };
  }

  /** @param {number} count */
  #sizeOffered(count) {
    return count >= sizes.least;
  }

  // The choices of a column and of a reading, where the text has them; made again only
  // when the text changes.
  #choose() {
    const text = this.#text.value;
    if (text === this.#choicesOf) return;
    this.#choicesOf = text;
    const columns = columnsOf(cellsOf(text));
    this.#columnRow.hidden = columns === null;
    this.#column.replaceChildren(...Array.from({ length: columns?.count ?? 0 }, (_, k) => {
      const cells = cellsOf(text, k).filter((c) => c !== '').slice(0, 3);
      return option(String(k), this.#words.pasteColumnOption(k + 1, cells));
    }));
    if (columns !== null) this.#column.value = String(columns.chosen);
    this.#chooseReading();
  }

  // The ways of reading the column's numbers, the one the paste says chosen.
  #chooseReading() {
    const { readings, chosen } = planOf(this.#cells());
    const w = this.#words;
    this.#readingRow.hidden = readings.length < 2;
    this.#reading.replaceChildren(...(chosen === null ? [option('', w.pasteChoose)] : []),
      ...readings.map((r) => option(r.key, w.pasteReadingOption(r.key, r.example))));
    this.#reading.value = chosen ?? '';
  }

  #show() {
    const before = this.#column.value;
    this.#choose();
    if (this.#column.value !== before && this.#choicesOf !== null) this.#chooseReading();
    const { keys, values, left, plan, place, lines } = this.#typing();
    const w = this.#words;
    const typedCells = plan.plan;
    this.#list.replaceChildren(...typedCells.slice(0, listed).map((c) => {
      const item = document.createElement('li');
      item.textContent = (c.out ? c.cell : c.typed).replace(/\t/g, ' ');
      const note = c.mark === 'text' ? (c.out ? w.pasteMarks.text : '')
        : c.mark === 'converted' ? w.pasteMarks.converted(c.cell)
        : c.mark === 'twoWays' ? w.pasteMarks.twoWays
        : c.mark === 'misread' ? w.pasteMarks.misread(readAs(c.cell)) : '';
      if (note !== '') item.dataset.note = note;
      if (c.out) item.dataset.out = '';
      if (c.mark === 'empty') item.hidden = true;
      return item;
    }));
    if (typedCells.length > listed) {
      const more = document.createElement('li');
      more.textContent = w.pasteMore(typedCells.length - listed);
      more.style.listStyle = 'none';
      this.#list.append(more);
    }
    const count = (/** @type {string} */ mark) => typedCells.filter((c) => c.mark === mark).length;
    const texts = typedCells.filter((c) => c.mark === 'text' && c.out).length;
    this.#textRow.hidden = count('text') === 0;
    this.#sizeRow.hidden = place.at !== 'size' || !this.#sizeOffered(lines.length) || goesOn(lines, place);
    /** @type {Element} */ (this.#sizeFirst.nextElementSibling).textContent = w.pasteSizeFirst(Math.min(lines.length, sizes.most));
    const columns = this.#columnRow.hidden ? '' : w.pasteColumnsNote(this.#column.options.length);
    const misread = plan.reading === 'asIs' || plan.reading === 'each' ? count('misread') : 0;
    this.#note.textContent = [this.#opening, columns, w.pasteCount(values),
      texts > 0 ? w.pasteTextNote(texts) : '',
      count('converted') > 0 ? w.pasteConvertedNote(count('converted')) : '',
      count('twoWays') > 0 ? w.pasteTwoWaysNote(count('twoWays')) : '',
      misread > 0 ? w.pasteMisreadNote(misread) : '',
      left.length > 0 ? w.pasteLeftOver(left.length) : ''].filter(Boolean).join(' ');
    /** @type {'converted' | 'asIs' | 'plain' | 'choose'} */
    const how = plan.reading === null ? 'choose' : count('converted') > 0 ? 'converted'
      : count('misread') + count('twoWays') > 0 ? 'asIs' : 'plain';
    this.#typeButton.textContent = w.pasteType(values, how);
    this.#typeButton.disabled = keys.length === 0 || !this.#canType();
  }

  async #readClipboard() {
    try {
      this.#text.value = await navigator.clipboard.readText();
      this.#opening = '';
      this.#show();
    } catch {
      this.#note.textContent = this.#words.pasteNoClipboard;
    }
    this.#text.focus();
  }
}

/** @param {string} value @param {string} text */
function option(value, text) {
  const item = document.createElement('option');
  item.value = value;
  item.textContent = text;
  return item;
}
