// The page's words: the language chosen, the same words in both, and the line a run
// ends with short enough for the narrowest terminal the page makes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { languageOf, pageWords, panelWords, siteWords } from '../src/words.mjs';

test('the page speaks Italian to an Italian browser, English to any other, with the same words in both', () => {
  for (const language of /** @type {const} */ (['it', 'en'])) assert.equal(pageWords[language].lang, language);
  for (const [tag, language] of [['it', 'it'], ['it-IT', 'it'], ['IT-ch', 'it'], ['en-GB', 'en'], ['de', 'en'],
    ['', 'en'], [undefined, 'en'], ['ita', 'en']]) {
    assert.equal(languageOf(tag), language, String(tag));
  }
  for (const words of [pageWords, panelWords, siteWords]) {
    assert.equal(Object.keys(words.it).join(), Object.keys(words.en).join());
    assert.equal(Object.keys(words.it.holds ?? {}).join(), Object.keys(words.en.holds ?? {}).join());
  }
});

test('the line a run ends with fits a row less a column at 60 and at 80 columns, for every status and both languages', () => {
  for (const language of ['en', 'it']) {
    for (const status of [0, 1, 2, 130, 132, null]) {
      // Only a run that a line it could not read ended is tried again.
      for (const retry of status === 0 || status === null ? [false] : [false, true]) {
        const line = pageWords[language].endLine(status, retry);
        assert.ok(line.length <= 59, `${language} ${status} ${retry}: ${line.length} columns: ${line}`);
        assert.equal(line.includes(language === 'en' ? 'R try again' : 'R riprova'), retry, line);
      }
    }
  }
});
