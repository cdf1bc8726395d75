// The hint under the header: why a typed line was held back at its first Enter (a line
// the program would read otherwise than it looks), until the read it was typed for ends.

import { heldLine } from './held-line.mjs';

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
   * Whether the line typed is held back once; if it is, the hint says why.
   * @param {string} text
   */
  hold(text) {
    const held = heldLine(text);
    if (held === null) return false;
    this.#show(this.#words[held.kind](held));
    return true;
  }

  /** @param {string} text */
  #show(text) {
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
