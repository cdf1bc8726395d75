// The page's words, Italian and English: the page's own (its controls, its status, the
// hints on a held line, the paste panel, the help) and the results panel's. The language
// is chosen once, from the browser's, by languageOf.

import { heldLine } from './held-line.mjs';

// A line quoted in the header's status: at most 24 characters, a longer one cut with an
// ellipsis (the status's title has it whole).
const cut = (/** @type {string} */ line, whole = false) => (whole || [...line].length <= 24 ? line : `${[...line].slice(0, 23).join('')}…`);

// The value the program reads from a line that the page holds, as the help names it.
const readAs = (/** @type {string} */ line) => heldLine(line)?.reads;


/**
 * The page's language for a browser language ("it-IT", "en-GB", ...): Italian for
 * Italian, English for any other.
 * @param {string | undefined} tag
 * @returns {'it' | 'en'}
 */
export function languageOf(tag) {
  return /^it\b/i.test(tag ?? '') ? 'it' : 'en';
}

const pageEnglish = {
  lang: 'en',
  title: 'testg: the G test for gross errors',
  terminalInput: 'Terminal input',
  tooMuchOutput: 'Too much output to announce, navigate to rows manually to read',
  running: 'running: type the value asked for and press Enter',
  ended: (/** @type {number} */ status) => `end of run, exit status ${status}`,
  interrupted: 'run interrupted (Ctrl-C)',
  cannotRun: 'the program cannot run in this browser',
  // The line on the terminal once a run has ended, within 59 columns for every status.
  endLine: (/** @type {number | null} */ status, /** @type {boolean} */ retry) =>
    `--- ${status === null ? 'interrupted (Ctrl-C)' : `exit status ${status}`}: ${retry ? 'R try again, ' : ''}Enter new run, S save ---`,
  // `whole`: the line quoted whole (for the status's title), not cut.
  failed: (/** @type {string} */ line, whole = false) => `the line "${cut(line, whole)}" could not be read: Try again types the accepted lines in again`,
  retrying: (/** @type {string} */ line, whole = false, touch = false) => `accepted lines typed in again; the line that failed was "${cut(line, whole)}" (${touch ? 'Recall' : 'Up'} brings it back)`,
  newRun: 'New run', newRunTitle: 'A new run (Enter, once the run has ended)',
  tryAgain: 'Try again', tryAgainTitle: 'A new run with the accepted lines typed in again (R)',
  paste: 'Paste a column', pasteTitle: 'Paste a column of values, to be typed one line at a time',
  save: 'Save session', saveTitle: 'Save the session as text, as the screen shows it (S, once the run has ended)',
  help: 'Help', screenReader: 'Screen reader', results: 'Results',
  helpClose: 'Close', helpCloseTitle: 'Close the help (Esc, or a tap outside it)',
  recall: 'Recall the line', recallTitle: (/** @type {string} */ line) => `Put "${line}", the line that failed, back at the prompt to correct it`,
  zoom: 'The text is small: spread two fingers on the screen to zoom in; the page fits itself again.',
  toResults: 'Results ↓', toResultsTitle: 'The results of the last cycle, below the terminal',
  holds: {
    sign: (/** @type {import('./held-line.mjs').HeldLine} */ h) => `"${h.text}": a sign followed by a blank or another sign is read as ${h.reads}, with no warning. Write the sign next to the digits (${h.meant}). Enter again sends the line as typed.`,
    number: (/** @type {import('./held-line.mjs').HeldLine} */ h) => `"${h.text}": the program reads numbers with a decimal point and no separator of thousands: ${h.reads === null ? 'it would stop on this line with an error' : `it would read this line as ${h.reads}`}. ${h.readings.length > 1 ? `Type ${h.readings[0]} if "${h.twoWays}" separates thousands, ${h.readings[1]} if it is the decimal separator.` : `Type ${h.meant}.`} Enter again sends the line as typed.`,
    columns: (/** @type {import('./held-line.mjs').HeldLine} */ h) => `"${h.text}": ${h.fields.length} values on one line, ${h.reads === null ? 'which the program would stop on with an error' : `of which the program would read only the first, ${h.reads}`}. Type one value a line ("Paste a column" takes one column of copied rows). Enter again sends the line as typed.`,
    apostrophe: (/** @type {import('./held-line.mjs').HeldLine} */ h) => `"${h.text}": an apostrophe opens a quoted value that runs over the following lines until it is closed: their values would be lost. Remove it, or Enter again sends the line as typed.`,
    parenthesis: (/** @type {import('./held-line.mjs').HeldLine} */ h) => `"${h.text}": an open parenthesis makes the value run over the following lines until it is closed. Remove it, or Enter again sends the line as typed.`,
  },
  pasteHeld: 'Some pasted lines would be read otherwise than they look: check them here before they are typed.',
  pasteTitleText: 'Paste a column of values',
  pasteIntro: 'One value a line, as copied from a spreadsheet (of rows of several cells, one column is chosen). The lines are typed one at a time, as from the keyboard.',
  pasteRead: 'Read the clipboard',
  pasteReading: 'Read the numbers:',
  pasteReadingOption: (/** @type {string} */ key, /** @type {string} */ example) =>
    (key === 'asIs' ? 'as they stand' : key === 'each' ? 'each as its separators say' : `so that ${example}`),
  pasteChoose: 'choose…',
  pasteKeepText: 'Type the lines that are no number too',
  pasteSizeFirst: (/** @type {number} */ n) => `Type ${n}, the count of values, as the sample's size first`,
  pasteType: (/** @type {number} */ n, /** @type {'converted' | 'asIs' | 'plain' | 'choose'} */ how) =>
    (how === 'choose' ? 'Choose how to read the numbers' : `Type ${n === 1 ? '1 line' : `${n} lines`}${how === 'converted' ? ', converted' : how === 'asIs' ? ' as they stand' : ''}`),
  pasteCancel: 'Cancel', pasteLines: 'Lines to type',
  pasteCount: (/** @type {number} */ n) => `${n} lines to type.`,
  pasteTextNote: (/** @type {number} */ n) => `${n === 1 ? '1 line is' : `${n} lines are`} no number (a header?): marked, and left out.`,
  pasteConvertedNote: (/** @type {number} */ n) => `${n === 1 ? '1 line is' : `${n} lines are`} written with separators the program does not read: typed in its form (a point before the decimals, no separator of thousands), as marked.`,
  pasteTwoWaysNote: (/** @type {number} */ n) => `${n === 1 ? '1 line reads' : `${n} lines read`} two ways (a separator of thousands, or the decimal separator): choose how to read the numbers.`,
  pasteMisreadNote: (/** @type {number} */ n) => `As they stand, the program would read ${n === 1 ? '1 marked line' : `${n} marked lines`} as another number.`,
  pasteLeftOver: (/** @type {number} */ n) => `${n === 1 ? '1 value is' : `${n} values are`} more than the sample's size: left over, and kept for the next cycle ("Paste a column" brings them back).`,
  pasteKept: (/** @type {number} */ n) => `${n === 1 ? '1 value' : `${n} values`} left over from the last paste.`,
  pasteMarks: {
    text: 'no number: left out', converted: (/** @type {string} */ cell) => `pasted as ${cell}`,
    twoWays: 'reads two ways', misread: (/** @type {string | null} */ reads) => (reads === null ? 'the program would stop here' : `read as ${reads}`),
  },
  pasteMore: (/** @type {number} */ n) => `… and ${n} more lines`,
  pasteColumn: 'Column to type:',
  pasteColumnOption: (/** @type {number} */ k, /** @type {string[]} */ cells) => `${k}: ${cells.join(', ')}…`,
  pasteColumnsNote: (/** @type {number} */ n) => `The lines are rows of ${n} values (between TABs or blanks): only the column chosen is typed.`,
  pasteNoClipboard: 'This browser does not let the page read the clipboard: paste into the box (Ctrl+V or a long press).',
  helpText: `<h2 style="font-size:1.05em">How to use it</h2>
<p>The program asks one question at a time (in Italian, upper case): type the value and press <b>Enter</b>.
First the number of observations (3 to 25), then the observations, one a line, then the significance level
(<code>0.01</code> or <code>0.05</code>); at the end <code>1</code> for another sample, <code>0</code> to stop.</p>
<p><b>The decimal separator is the point</b>: <code>10.02</code>. A comma separates values, so <code>10,02</code> would be read as ${readAs('10,02')}
and <code>1.234,56</code> as ${readAs('1.234,56')}, <code>1,234.56</code> as ${readAs('1,234.56')}: the page holds such a line back at the first Enter and says so; Enter again sends it as typed.
The same for <code>- 10.5</code> or <code>--5</code> (read as ${readAs('--5')}), for several values on one line, as copied from
spreadsheet rows (<code>1 123.45</code>, read as ${readAs('1 123.45')}), and for an apostrophe or a parenthesis left open.</p>
<p><b>Keys</b>: Backspace and Delete erase, Left and Right move the cursor, Up and Down bring back the lines typed
before, Ctrl-U erases the line. <b>Ctrl-D</b> at the start of a line is the end of input (the program ends with an error report),
<b>Ctrl-C</b> interrupts the run. Tab moves to the page's controls.</p>
<p><b>Paste</b>: Ctrl+V (Cmd+V), the context menu or a long press paste into the terminal; "Paste a column" shows the
lines first, each in the program's form where it was written otherwise (<code>1.234,56</code>, <code>1,234.56</code>, <code>1 234,56</code> as <code>1234.56</code>), and leaves out a header row.</p>
<p><b>Saving</b>: "Save session" keeps the session as text, as the screen shows it. The results panel saves the record of every cycle:
for a spreadsheet (.xlsx), whose numbers every spreadsheet in every language reads as numbers; for a program, the
program's own record in JSON Lines; as CSV for a spreadsheet in English (commas between fields, decimal points) or
for one in Italian (semicolons, decimal commas): a CSV opened in a spreadsheet of the other language turns its numbers into others.</p>
<p><b>p</b> in the results panel is the p-value of each test: the chance that normal errors alone, with no gross error, give the farther extreme a <i>G</i> this
large on its side (the chance for either extreme is at most twice it). Near a critical value it can disagree with the flag, since the table's values are
rounded (by up to 0.00104, at 15 observations and level 0.05). "≤" marks an upper bound: below <i>G</i> = √((n−1)(n−2)/(2n)) two observations could both reach <i>G</i>.</p>
<p><b>A typo</b> (a value that cannot be read) ends the run with its report. "Try again" starts a new run with the
accepted lines typed in again: go on from the line that failed, which Up brings back to be corrected ("Recall the line" on a touch screen).</p>
<p><b>The results</b> (in Italian): M is the mean, VAR the variance, E.Q.M. the root-mean-square error of one observation,
E.Q.M.M. that of the mean. The level is the probability of flagging a gross error where there is none.</p>
<p><b>Kept and printed</b>: every completed cycle stays in this browser (a reload or a closed tab loses nothing) until
<b>Clear…</b> under the results; the two save buttons write them all. Printing the page (or saving it as PDF) gives
the last cycle's report on one A4 page.</p>
<p><b>On a phone, with no network</b>: open the site's address once with the network on, then add it to the home
screen: on Android in Chrome, the menu's <b>Install app</b> (or <b>Add to Home screen</b>); on an iPhone in Safari,
<b>Share</b>, then <b>Add to Home Screen</b>. From then on it starts without network. A new version is offered under
the header and taken only when you press <b>Reload</b>.</p>
<p><b>On your own host</b>: copy the six files of the site's folder (<code>index.html</code>, <code>manifest.webmanifest</code>,
<code>sw.js</code> and the three icons; on Debian, <code>/usr/share/testg/web/</code>) as they are into a folder of any
static web space (a university's web space, GitHub Pages); phones keep it for offline use only over HTTPS.</p>`,
};

/** @typedef {typeof pageEnglish} PageWords */

/** @type {PageWords} */
const pageItalian = {
  lang: 'it',
  title: 'testg: test G per errori grossolani',
  terminalInput: 'Ingresso del terminale',
  tooMuchOutput: 'Troppo testo da annunciare: scorrere le righe per leggerle',
  running: 'in esecuzione: digitare il valore richiesto e premere Invio',
  ended: (status) => `esecuzione finita (stato d'uscita ${status})`,
  interrupted: 'esecuzione interrotta (Ctrl-C)',
  cannotRun: 'il programma non può essere eseguito in questo browser',
  endLine: (status, retry) =>
    `--- ${status === null ? 'interrotta (Ctrl-C)' : `stato d'uscita ${status}`}: ${retry ? 'R riprova, ' : ''}Invio nuova, S salva ---`,
  failed: (line, whole = false) => `la riga «${cut(line, whole)}» non è stata letta: «Riprova» ridigita le righe accettate prima`,
  retrying: (line, whole = false, touch = false) => `righe accettate ridigitate; la riga non letta era «${cut(line, whole)}» (${touch ? '«Richiama la riga»' : 'Freccia su'} la richiama)`,
  newRun: 'Nuova', newRunTitle: 'Una nuova esecuzione (Invio, a esecuzione finita)',
  tryAgain: 'Riprova', tryAgainTitle: 'Una nuova esecuzione con le righe accettate già digitate (R)',
  paste: 'Incolla colonna', pasteTitle: 'Incollare una colonna di valori, da digitare una riga per volta',
  save: 'Salva sessione', saveTitle: 'Salvare la sessione come testo, come appare sullo schermo (S, a esecuzione finita)',
  help: 'Aiuto', screenReader: 'Lettore di schermo', results: 'Risultati',
  helpClose: 'Chiudi', helpCloseTitle: "Chiudere l'aiuto (Esc, o un tocco fuori)",
  recall: 'Richiama la riga', recallTitle: (line) => `Rimettere «${line}», la riga non letta, al prompt per correggerla`,
  zoom: 'Il testo è piccolo: allargare due dita sullo schermo per ingrandire; la pagina si riadatta.',
  toResults: 'Risultati ↓', toResultsTitle: "I risultati dell'ultimo ciclo, sotto il terminale",
  holds: {
    sign: (h) => `«${h.text}»: un segno seguito da uno spazio o da un altro segno è letto come ${h.reads}, senza avviso. Scrivere il segno attaccato alle cifre (${h.meant}). Invio di nuovo invia la riga così com'è.`,
    number: (h) => `«${h.text}»: il programma legge i numeri con il punto decimale e senza separatore delle migliaia: ${h.reads === null ? 'si fermerebbe su questa riga con un errore' : `leggerebbe questa riga come ${h.reads}`}. ${h.readings.length > 1 ? `Digitare ${h.readings[0]} se «${h.twoWays}» separa le migliaia, ${h.readings[1]} se è il separatore decimale.` : `Digitare ${h.meant}.`} Invio di nuovo invia la riga così com'è.`,
    columns: (h) => `«${h.text}»: ${h.fields.length} valori su una riga, ${h.reads === null ? 'su cui il programma si fermerebbe con un errore' : `dei quali il programma leggerebbe solo il primo, ${h.reads}`}. Digitare un valore per riga («Incolla colonna» prende una colonna di righe copiate). Invio di nuovo invia la riga così com'è.`,
    apostrophe: (h) => `«${h.text}»: un apostrofo apre un valore tra apici che prosegue sulle righe seguenti fino alla chiusura: i valori di quelle righe andrebbero persi. Toglierlo, oppure Invio di nuovo invia la riga così com'è.`,
    parenthesis: (h) => `«${h.text}»: una parentesi aperta fa proseguire il valore sulle righe seguenti fino alla chiusura. Toglierla, oppure Invio di nuovo invia la riga così com'è.`,
  },
  pasteHeld: 'Alcune righe incollate sarebbero lette diversamente da come appaiono: controllarle qui prima di digitarle.',
  pasteTitleText: 'Incolla una colonna di valori',
  pasteIntro: 'Un valore per riga, come da un foglio di calcolo (di righe di più celle si sceglie una colonna). Le righe vengono digitate una alla volta, come con la tastiera.',
  pasteRead: 'Leggi dagli appunti',
  pasteReading: 'Leggere i numeri:',
  pasteReadingOption: (key, example) => (key === 'asIs' ? 'così come sono' : key === 'each' ? 'ciascuno come dicono i suoi separatori' : `in modo che ${example}`),
  pasteChoose: 'scegliere…',
  pasteKeepText: 'Digitare anche le righe che non sono numeri',
  pasteSizeFirst: (n) => `Digitare prima ${n}, il numero dei valori, come taglia del campione`,
  pasteType: (n, how) =>
    (how === 'choose' ? 'Scegliere come leggere i numeri' : `Digita ${n === 1 ? '1 riga' : `${n} righe`}${how === 'converted' ? ', convertite' : how === 'asIs' ? ' così come sono' : ''}`),
  pasteCancel: 'Annulla', pasteLines: 'Righe da digitare',
  pasteCount: (n) => `${n} righe da digitare.`,
  pasteTextNote: (n) => `${n === 1 ? '1 riga non è un numero' : `${n} righe non sono numeri`} (un'intestazione?): ${n === 1 ? 'segnata e tralasciata' : 'segnate e tralasciate'}.`,
  pasteConvertedNote: (n) => `${n === 1 ? '1 riga è scritta' : `${n} righe sono scritte`} con separatori che il programma non legge: ${n === 1 ? 'digitata' : 'digitate'} nella sua forma (il punto prima dei decimali, nessun separatore delle migliaia), come segnato.`,
  pasteTwoWaysNote: (n) => `${n === 1 ? '1 riga si legge' : `${n} righe si leggono`} in due modi (separatore delle migliaia, o separatore decimale): scegliere come leggere i numeri.`,
  pasteMisreadNote: (n) => `Così come sono, il programma leggerebbe ${n === 1 ? '1 riga segnata' : `${n} righe segnate`} come un altro numero.`,
  pasteLeftOver: (n) => `${n === 1 ? '1 valore è' : `${n} valori sono`} oltre la taglia del campione: ${n === 1 ? 'avanza ed è conservato' : 'avanzano e sono conservati'} per il ciclo successivo («Incolla colonna» li riprende).`,
  pasteKept: (n) => `${n === 1 ? '1 valore avanzato' : `${n} valori avanzati`} dall'ultimo incolla.`,
  pasteMarks: {
    text: 'non è un numero: tralasciata', converted: (cell) => `incollata come ${cell}`,
    twoWays: 'si legge in due modi', misread: (reads) => (reads === null ? 'il programma si fermerebbe qui' : `letta come ${reads}`),
  },
  pasteMore: (n) => `… e altre ${n} righe`,
  pasteColumn: 'Colonna da digitare:',
  pasteColumnOption: (k, cells) => `${k}: ${cells.join(', ')}…`,
  pasteColumnsNote: (n) => `Le righe hanno ${n} valori ciascuna (tra TAB o spazi): si digita solo la colonna scelta.`,
  pasteNoClipboard: 'Il browser non permette di leggere gli appunti: incollare nella casella (Ctrl+V o tocco prolungato).',
  helpText: `<h2 style="font-size:1.05em">Come si usa</h2>
<p>Il programma pone una domanda alla volta (in maiuscolo): digitare il valore e premere <b>Invio</b>.
Prima il numero di osservazioni (da 3 a 25), poi le osservazioni, una per riga, poi il livello di
significatività (<code>0.01</code> oppure <code>0.05</code>); alla fine <code>1</code> per un altro campione, <code>0</code> per uscire.</p>
<p><b>Il separatore decimale è il punto</b>: <code>10.02</code>. La virgola separa i valori, quindi <code>10,02</code> verrebbe letto ${readAs('10,02')}
e <code>1.234,56</code> ${readAs('1.234,56')}, <code>1,234.56</code> ${readAs('1,234.56')}: la pagina trattiene una riga così al primo Invio e lo segnala; Invio di nuovo la invia com'è.
Lo stesso per <code>- 10.5</code> o <code>--5</code> (letti ${readAs('--5')}), per più valori su una riga, come da righe di un foglio
di calcolo (<code>1 123.45</code>, letto ${readAs('1 123.45')}), e per un apostrofo o una parentesi lasciati aperti.</p>
<p><b>Tasti</b>: Backspace e Canc cancellano, le frecce sinistra e destra spostano il cursore, su e giù richiamano le righe
già digitate, Ctrl-U cancella la riga. <b>Ctrl-D</b> a inizio riga è la fine dell'input (il programma termina con un errore),
<b>Ctrl-C</b> interrompe l'esecuzione. Tab porta ai comandi della pagina.</p>
<p><b>Incollare</b>: Ctrl+V (Cmd+V), il menu del tasto destro o un tocco prolungato incollano nel terminale; «Incolla colonna»
mostra prima le righe, ciascuna nella forma del programma dove era scritta altrimenti (<code>1.234,56</code>, <code>1,234.56</code>, <code>1 234,56</code> come <code>1234.56</code>), e tralascia una riga d'intestazione.</p>
<p><b>Salvare</b>: «Salva sessione» conserva la sessione come testo, come appare sullo schermo. Il pannello dei risultati salva la registrazione di ogni ciclo:
per foglio di calcolo (.xlsx), i cui numeri ogni foglio di calcolo in ogni lingua legge come numeri; per un programma, la
registrazione del programma in JSON Lines; in CSV per un foglio in inglese (virgole tra i campi, punti decimali) o per uno in
italiano (punti e virgola, virgole decimali): un CSV aperto in un foglio dell'altra lingua ne trasforma i numeri in altri.</p>
<p><b>p</b> nel pannello dei risultati è il p-value di ogni test: la probabilità che i soli errori normali, senza errori grossolani, diano all'estremo più lontano
un <i>G</i> così grande dalla sua parte (per l'uno o l'altro estremo è al più il doppio). Vicino a un valore critico può non concordare con la segnalazione, perché
i valori della tabella sono arrotondati (fino a 0,00104, a 15 osservazioni e livello 0,05). «≤» indica un limite superiore: sotto <i>G</i> = √((n−1)(n−2)/(2n)) due osservazioni potrebbero raggiungere entrambe <i>G</i>.</p>
<p><b>Un errore di battitura</b> (un valore che non si legge) termina l'esecuzione con il suo messaggio. «Riprova» apre una nuova
esecuzione con le righe già accettate ridigitate: si riprende dalla riga sbagliata, che Freccia su richiama per correggerla («Richiama la riga» su uno schermo tattile).</p>
<p><b>I risultati</b>: M è la media, VAR la varianza, E.Q.M. l'errore quadratico medio di una osservazione, E.Q.M.M.
quello della media. Il livello è la probabilità di segnalare un errore grossolano dove non c'è.</p>
<p><b>Cicli conservati e stampa</b>: ogni ciclo completato resta in questo browser (ricaricare o chiudere la scheda non
perde nulla) fino a <b>Cancella…</b> sotto i risultati; i due pulsanti di salvataggio li scrivono tutti. Stampare la
pagina (o salvarla come PDF) dà il resoconto dell'ultimo ciclo su una pagina A4.</p>
<p><b>Sul telefono, senza rete</b>: aprire una volta l'indirizzo del sito con la rete, poi aggiungerlo alla schermata
Home: su Android in Chrome, dal menu <b>Installa app</b> (o <b>Aggiungi a schermata Home</b>); su iPhone in Safari,
<b>Condividi</b>, poi <b>Aggiungi alla schermata Home</b>. Da allora si avvia senza rete. Una nuova versione viene
proposta sotto l'intestazione e presa solo premendo <b>Ricarica</b>.</p>
<p><b>Sul proprio server</b>: copiare così come sono i sei file della cartella del sito (<code>index.html</code>,
<code>manifest.webmanifest</code>, <code>sw.js</code> e le tre icone; su Debian, <code>/usr/share/testg/web/</code>) in una
cartella di un qualsiasi spazio web statico (lo spazio web dell'università, GitHub Pages); i telefoni lo conservano per
l'uso senza rete solo via HTTPS.</p>`,
};

/** @type {Record<'it' | 'en', PageWords>} */
export const pageWords = { it: pageItalian, en: pageEnglish };

const panelEnglish = {
  heading: 'Results of the last cycle',
  empty: 'Once a cycle is complete, its sample and its test are drawn here.',
  cycle: (/** @type {{ cycle: number, N: number, level: string }} */ c, /** @type {number} */ run) => `Run ${run}, cycle ${c.cycle}: N = ${c.N}, level ${c.level}`,
  observations: 'observations',
  step: (/** @type {number} */ i, /** @type {number} */ n) => `step ${i} (n = ${n})`,
  estimate: 'estimate',
  legend: {
    dots: 'dots: observations',
    mean: 'blue: mean M and the band M ± E.Q.M.',
    limits: 'amber: critical limits M ± G_crit·E.Q.M.',
    flagged: 'red: flagged, with the position as typed',
    estimate: 'green: the estimate M ± E.Q.M.M.',
    stack: '×n: a stack of n equal or nearly equal values',
    flat: 'the spread is too small beside the values to be drawn: drawn as none',
  },
  columns: ['step', 'n', 'M', 'E.Q.M.', 'candidate', 'G', 'G_crit', 'p', 'flagged'],
  bound: '≤ ',
  pNote: 'p: the chance that normal errors alone give the farther extreme a G this large; ≤: an upper bound (two observations could both reach this G).',
  yes: 'yes',
  no: 'no',
  none: '—',
  verdict: {
    none: 'Nothing flagged. Estimate of the whole sample:',
    purged: 'Corrected estimate, from the purged sample:',
    lost: 'The purged sample would lose significance: no estimate.',
  },
  figure: (/** @type {{ cycle: number, N: number, level: string }} */ c) => `Strip plot of the ${c.N} observations of cycle ${c.cycle}`,
  firstTest: 'Whole sample, both levels:',
  reaches: (/** @type {string} */ level, /** @type {string} */ critical, /** @type {boolean} */ reached) => `G_crit ${level} = ${critical} ${reached ? '(reached)' : '(not reached)'}`,
  noSpread: 'Whole sample without spread (E.Q.M. = 0): nothing to test.',
  saveXlsx: 'Save for a spreadsheet (.xlsx)',
  saveXlsxTitle: 'for any spreadsheet, in any language (Excel, LibreOffice, Google Sheets, Numbers): its numbers are numbers',
  saveJson: 'Save for a program (JSON Lines)',
  saveJsonTitle: "the program's own record, one JSON object a cycle",
  saveCsv: 'Save CSV for an English spreadsheet',
  saveCsvTitle: 'for a spreadsheet in English (commas between fields, decimal points)',
  saveCsvItalian: 'Save CSV for an Italian spreadsheet',
  saveCsvItalianTitle: 'for a spreadsheet in Italian (semicolons between fields, decimal commas)',
  saveTitle: 'every cycle completed in this page',
  kept: (/** @type {number} */ n, /** @type {string} */ since) => `${n === 1 ? '1 cycle' : `${n} cycles`} kept in this browser since ${since}.`,
  keptNone: 'Every completed cycle is kept in this browser until it is cleared.',
  refused: 'This browser does not let the page keep its cycles (site data blocked, or a private window): they stay only while the page is open. Save them with the buttons above.',
  full: "The browser's storage for this page is full: the last cycles stay only while the page is open. Save them with the buttons above, then clear.",
  setAside: (/** @type {number} */ n) => `${n === 1 ? '1 item' : `${n} items`} in this browser's storage ${n === 1 ? 'is not a cycle' : 'are not cycles'} this page can read: set aside, shown in no download, dropped by Clear.`,
  unfinished: 'A run ended before its last cycle was recorded whole: that unfinished record line was dropped.',
  clear: 'Clear…',
  clearTitle: 'Drop every cycle kept in this browser',
  clearConfirm: (/** @type {number} */ n) => `Drop the ${n === 1 ? 'cycle' : `${n} cycles`} kept in this browser? Saved files are not touched.`,
  report: 'testg: G test for gross errors',
  completed: (/** @type {string} */ at) => `Cycle completed on ${at}`,
  typed: 'Sample as typed:',
  typedRead: 'Sample in the order typed, as read:',
  locale: 'en-GB',
};

/** @typedef {typeof panelEnglish} PanelWords */

/** @type {PanelWords} */
const panelItalian = {
  heading: "Risultati dell'ultimo ciclo",
  empty: 'Quando un ciclo è completo, qui si vedono il suo campione e il suo test.',
  cycle: (c, run) => `Esecuzione ${run}, ciclo ${c.cycle}: N = ${c.N}, livello ${c.level}`,
  observations: 'osservazioni',
  step: (i, n) => `passo ${i} (n = ${n})`,
  estimate: 'stima',
  legend: {
    dots: 'punti: osservazioni',
    mean: 'blu: media M e fascia M ± E.Q.M.',
    limits: 'ambra: limiti critici M ± G_crit·E.Q.M.',
    flagged: 'rosso: errori grossolani, con la posizione di battitura',
    estimate: 'verde: la stima M ± E.Q.M.M.',
    stack: '×n: una pila di n valori uguali o quasi',
    flat: 'la dispersione è troppo piccola rispetto ai valori per essere disegnata: è disegnata nulla',
  },
  columns: ['passo', 'n', 'M', 'E.Q.M.', 'candidato', 'G', 'G_crit', 'p', 'errore'],
  bound: '≤ ',
  pNote: "p: la probabilità che i soli errori normali diano all'estremo più lontano un G così grande; ≤: un limite superiore (due osservazioni potrebbero raggiungere entrambe questo G).",
  yes: 'sì',
  no: 'no',
  none: '—',
  verdict: {
    none: 'Nessun errore grossolano. Stima del campione intero:',
    purged: 'Stima corretta, dal campione epurato:',
    lost: 'Il campione epurato perderebbe significatività: nessuna stima.',
  },
  figure: (c) => `Grafico a punti delle ${c.N} osservazioni del ciclo ${c.cycle}`,
  firstTest: 'Campione intero, ai due livelli:',
  reaches: (level, critical, reached) => `G_crit ${level} = ${critical} ${reached ? '(raggiunto)' : '(non raggiunto)'}`,
  noSpread: 'Campione intero senza dispersione (E.Q.M. = 0): nulla da testare.',
  saveXlsx: 'Salva per foglio di calcolo (.xlsx)',
  saveXlsxTitle: 'per qualsiasi foglio di calcolo, in qualsiasi lingua (Excel, LibreOffice, Fogli Google, Numbers): i suoi numeri sono numeri',
  saveJson: 'Salva per un programma (JSON Lines)',
  saveJsonTitle: 'la registrazione del programma, un oggetto JSON per ciclo',
  saveCsv: 'Salva CSV per foglio in inglese',
  saveCsvTitle: 'per un foglio di calcolo in inglese (virgole tra i campi, punti decimali)',
  saveCsvItalian: 'Salva CSV per foglio in italiano',
  saveCsvItalianTitle: 'per un foglio di calcolo in italiano (punti e virgola tra i campi, virgole decimali)',
  saveTitle: 'tutti i cicli completati in questa pagina',
  kept: (/** @type {number} */ n, /** @type {string} */ since) => `${n === 1 ? '1 ciclo conservato' : `${n} cicli conservati`} in questo browser dal ${since}.`,
  keptNone: 'Ogni ciclo completato resta in questo browser finché non si cancella.',
  refused: 'Questo browser non permette alla pagina di conservare i cicli (dati dei siti bloccati, o finestra privata): restano solo finché la pagina è aperta. Salvarli con i pulsanti qui sopra.',
  full: 'Lo spazio del browser per questa pagina è pieno: gli ultimi cicli restano solo finché la pagina è aperta. Salvarli con i pulsanti qui sopra, poi cancellare.',
  setAside: (/** @type {number} */ n) => `${n === 1 ? '1 elemento' : `${n} elementi`} nello spazio del browser ${n === 1 ? 'non è un ciclo leggibile' : 'non sono cicli leggibili'} da questa pagina: ${n === 1 ? 'messo' : 'messi'} da parte, in nessun file salvato, ${n === 1 ? 'eliminato' : 'eliminati'} da Cancella.`,
  unfinished: "Un'esecuzione è finita prima che il suo ultimo ciclo fosse registrato per intero: quella riga incompleta del registro è stata scartata.",
  clear: 'Cancella…',
  clearTitle: 'Eliminare tutti i cicli conservati in questo browser',
  clearConfirm: (/** @type {number} */ n) => `Eliminare ${n === 1 ? "l'unico ciclo conservato" : `i ${n} cicli conservati`} in questo browser? I file già salvati restano.`,
  report: 'testg: test G per errori grossolani',
  completed: (/** @type {string} */ at) => `Ciclo completato il ${at}`,
  typed: 'Campione come digitato:',
  typedRead: "Campione nell'ordine di digitazione, come letto:",
  locale: 'it-IT',
};

/** @type {Record<'it' | 'en', PanelWords>} */
export const panelWords = { it: panelItalian, en: panelEnglish };

// The offer of a new build of the site (site.mjs).
const siteEnglish = {
  ready: 'A new version of the page is ready.',
  reload: 'Reload',
  reloadTitle: 'Go over to the new version (the page reloads; the cycles kept stay)',
  busy: 'Going over to the new version reloads the page: the run in progress would be lost (completed cycles stay). Reload now?',
};

/** @typedef {typeof siteEnglish} SiteWords */

/** @type {SiteWords} */
const siteItalian = {
  ready: 'È pronta una nuova versione della pagina.',
  reload: 'Ricarica',
  reloadTitle: 'Passare alla nuova versione (la pagina si ricarica; i cicli conservati restano)',
  busy: "Passare alla nuova versione ricarica la pagina: l'esecuzione in corso andrebbe persa (i cicli completati restano). Ricaricare ora?",
};

/** @type {Record<'it' | 'en', SiteWords>} */
export const siteWords = { it: siteItalian, en: siteEnglish };
