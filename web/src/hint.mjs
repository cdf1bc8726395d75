// The hint under the header: why a typed line was held back at its first Enter (a line
// the program would read otherwise than it looks), until the read it was typed for ends.

export class Hint {
  #element;
  #words;
  #changed;

  /**
   * @param {HTMLElement} element the hint's place, hidden while there is none
   * @param {import('./words.mjs').PageWords['holds']} words a hint for each kind of held line
   * @param {() => void} changed called when the hint comes or goes (the layout changes)
   */
  constructor(element, words, changed) {
    this.#element = element;
    this.#words = words;
    this.#changed = changed;
  }

  /**
   * The hint for a line held back: why it was.
   * @param {import('./held-line.mjs').HeldLine} held
   */
  show(held) {
    const text = this.#words[held.kind](held);
    this.#element.textContent = text;
    if (this.#element.hidden) {
      this.#element.hidden = false;
      this.#changed();
    }
  }

  clear() {
    if (this.#element.hidden) return;
    this.#element.hidden = true;
    this.#element.textContent = '';
    this.#changed();
  }
}
