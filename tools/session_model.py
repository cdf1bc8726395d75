#!/usr/bin/env python3
# A second, independent model of one run of testg with standard input redirected, used
# to check the golden sessions of tests/program/sessions byte for byte:
#
#   python3 tools/session_model.py tests/program/sessions road two_cycles ...
#
# It shares no code with the program. The arithmetic is exact rational arithmetic
# (fractions.Fraction) rounded to 64 significant bits after every operation and to a
# double at every store; numbers are edited from their 16-digit decimal value; the
# dialogue's texts are typed in from the description of the dialogue, not copied from
# the program's sources. Only the input forms that the golden sessions use are modelled
# (decimal numbers with an optional E or D exponent, repeat counts, null values, text
# after the value, the end of input); other forms are read as invalid. Prints one line
# per session and exits with status 1 if any differs.
import sys, math
from fractions import Fraction as F

class MathOverflow(Exception): pass
class IoFail(Exception):
    def __init__(self, code): self.code = code

def round_bits(x, bits):
    if x == 0: return F(0)
    neg = x < 0; a = -x if neg else x
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while F(2)**e > a: e -= 1
    while F(2)**(e+1) <= a: e += 1
    scale = F(2)**(bits-1-e)
    y = a*scale; fl = y.numerator // y.denominator; rem = y - fl
    if rem > F(1,2) or (rem == F(1,2) and fl % 2 == 1): fl += 1
    r = F(fl)/scale
    return -r if neg else r

def extended(x): return round_bits(x, 64)
MAXD = F(2)**1024 - F(2)**971
def store(x):
    # x already rounded to 64 bits; round to 53 bits and check the range
    r = round_bits(x, 53)
    if abs(r) >= F(2)**1024: raise MathOverflow()
    return float(r)
def sqrt64(v):
    if v == 0: return F(0)
    # scale v by 4^k so that the integer root has at least 70 bits
    k = 0
    while True:
        m = v * F(4)**k
        if m >= F(2)**140: break
        k += 1
    while v * F(4)**k < F(2)**140: k += 1
    m = v * F(4)**k
    n = m.numerator // m.denominator
    r = math.isqrt(n)
    exact = (r*r == n) and m.denominator == 1
    # r/2^k approximates sqrt(v); add a sticky half-ulp below r when inexact
    val = F(r) + (F(0) if exact else F(1, 4))
    return round_bits(val / F(2)**k, 64)

def summary(xs):
    n = len(xs)
    S = store(extended(F(xs[0]) + F(xs[1])))
    for x in xs[2:]: S = store(extended(F(x) + F(S)))
    M = store(extended(F(S) / n))
    def sq(x):
        d = extended(F(x) - F(M)); return extended(d*d)
    Q = store(sq(xs[0]))
    for x in xs[1:]: Q = store(extended(sq(x) + F(Q)))
    VAR = store(extended(F(Q) / (n-1)))
    EQM = store(sqrt64(F(VAR)))
    EQMM = store(extended(F(EQM) / sqrt64(F(n))))
    return (M, VAR, EQM, EQMM)

# ---- editing
def edit_real(x, single):
    W, D, E, S = (15, 6, 2, 7) if single else (24, 15, 3, 16)
    if math.isinf(x): return "1#INF" + "." * (W - 7)
    neg = x < 0 and x != 0
    if x == 0: digits, k = "0"*16, 0
    else:
        s = "%.15e" % abs(x)
        mant, ex = s.split("e"); digits = mant.replace(".", ""); k = int(ex) + 1
    fixed = 1 <= k < W - D - 1
    if S < 16:
        up = digits[S] >= "5"; d = list(digits[:S])
        if up:
            i = S - 1
            while i >= 0 and d[i] == "9": d[i] = "0"; i -= 1
            if i >= 0: d[i] = chr(ord(d[i]) + 1)
            else: d[0] = "1"; k += 1
        digits = "".join(d)
    shown = digits + "0" * 40
    if fixed: t = shown[:k] + "." + shown[k:k+D]
    else:
        e = 0 if x == 0 else k - 1
        t = shown[0] + "." + shown[1:1+D] + "E" + ("-" if e < 0 else "+") + str(abs(e)).rjust(E, "0")
    return ("-" if neg else "") + t

class Out:
    def __init__(self): self.data = ""; self.pending = False
    def rec(self, *items):
        line = ""; after = False
        for it in items:
            if isinstance(it, str): line += it; after = False; continue
            kind, v = it
            if kind == "i": t, w = str(v), 11
            elif kind == "s": t, w = edit_real(v, True), 15
            else: t, w = edit_real(v, False), 24
            w += 1 if after else 0
            line += " " * (w - len(t)) + t; after = True
        if self.pending: self.data += "\r\n"
        self.data += line; self.pending = True
def D(v): return ("d", v)

# ---- input (redirected)
class In:
    def __init__(self, text): self.text = text; self.pos = 0
    def line(self):
        if self.pos >= len(self.text): raise IoFail(6501)
        e = self.text.find("\n", self.pos)
        if e < 0: l = self.text[self.pos:]; self.pos = len(self.text)
        else: l = self.text[self.pos:e]; self.pos = e + 1
        return l.rstrip("\r")
    def value(self):
        # returns the value text or None for a null value
        while True:
            l = self.line(); i = 0
            while i < len(l) and l[i] in " \t": i += 1
            if i == len(l): continue
            text = ""
            while i < len(l) and l[i] not in " \t,/":
                if l[i] == "*":
                    text = ""; i += 1  # the repeat count: one copy of the value is read
                    if i == len(l) or l[i] in " \t,/": return None
                    continue
                text += l[i]; i += 1
            return text if text else None

def conv_int(t):
    s = t; neg = False
    if s and s[0] in "+-": neg = s[0] == "-"; s = s[1:]
    if not s.isdigit() and s != "": raise IoFail(6101)
    v = int(s) if s else 0
    if v > 2**31 - 1: raise IoFail(6100)
    return -v if neg else v

def conv_real(t):
    if len(t) > 100: raise IoFail(6103)
    s = t.upper().replace("D", "E")
    try:
        if "E" in s: mant, ex = s.split("E"); ex = int(ex)
        else: mant, ex = s, 0
        neg = mant.startswith("-"); mant = mant.lstrip("+-")
        intp, _, frac = mant.partition(".")
        if not (intp + frac).isdigit(): raise ValueError
    except ValueError: raise IoFail(6103)
    digits = (intp + frac).lstrip("0")
    if not digits: return 0.0
    lead = len(intp + frac) - len((intp + frac).lstrip("0"))
    p = ex + len(intp) - lead - 18
    d18 = int((digits[:18]).ljust(18, "0"))
    p = max(-346, min(314, p))
    v = extended(F(d18) * F(10)**p)
    if v > MAXD: raise IoFail(6104)
    r = float(round_bits(v, 53)) if v >= F(2)**-1022 else float(v)
    return -r if neg else r

def to_single(x):
    import struct
    return struct.unpack("<f", struct.pack("<f", x))[0]

L01, L05 = to_single(0.01), to_single(0.05)
CV = {3:(1.153,1.154),4:(1.463,1.492),5:(1.672,1.749),6:(1.822,1.944),7:(1.938,2.097),8:(2.032,2.221),9:(2.109,2.323),10:(2.176,2.410),11:(2.234,2.485),12:(2.285,2.550),13:(2.331,2.608),14:(2.371,2.659),15:(2.408,2.705),16:(2.443,2.747),17:(2.475,2.785),18:(2.504,2.821),19:(2.531,2.854),20:(2.557,2.884),21:(2.580,2.912),22:(2.603,2.939),23:(2.624,2.963),24:(2.644,2.987),25:(2.662,3.009)}
BANNER = ["   / / / / / / / / / / / / / / / / / / / / / / / / / / /","   /                                                   /","   /     UNIVERSITA' DEGLI STUDI DELLA QUERDIMOSA      /","   /             FACOLTA' DI INGEGNERIA                /","   /                       //////                      /","   / CORSO DI TOPOGRAFIA DOCENTE: PROF.ING.T.GARBOVELI /","   /      STUDENTI:  ZE MORVA ELTIO - OSTRAN FELMI     /","   /                       //////                      /","   / TEST STATISTICO PER UNA VERIFICA CIRCA L'ASSENZA  /","   /   DI ERRORI GROSSOLANI DI MEDIA ENTITA'IN UNA     /","   /   SERIE DI OSSERVAZIONI ESEGUITE DIRETTAMENTE     /","   /                                                   /","   / / / / / / / / / / / / / / / / / / / / / / / / / / /"]
B = lambda n: " " * n

def dev(x, M): return store(abs(extended(F(x) - F(M))))

def gtest(o, X, N, level, summ):
    at01 = level == L01
    flags = {}  # size -> value, for the chosen level
    W = summ[N]
    if W[2] != 0.0:
        X = sorted(X, reverse=True)
        top, bot = dev(X[0], W[0]), dev(X[N-1], W[0])
        cand = X[0] if bot <= top else X[N-1]
        G = store(extended(F(top if bot <= top else bot) / F(W[2])))
        if G >= CV[N][1 if at01 else 0]: flags[N] = cand
        if N >= 4:
            t = b = pc = 0
            while True:
                n = N - pc
                if n not in flags: break
                removeTop = bot <= top
                lo, hi = t, N - b  # 0-based slice X[lo:hi] is the sample under test
                if removeTop: rem = X[lo+1:hi]
                else: rem = [X[hi-2]] + X[lo:hi-2]
                s = summ[n-1] = summary(rem)
                if removeTop: top = dev(X[lo+1], s[0]); bot = dev(X[hi-1], s[0]); t += 1
                else: bot = dev(X[hi-2], s[0]); top = dev(X[lo], s[0]); b += 1
                if s[2] == 0.0: break
                pc += 1
                cand = X[t] if bot <= top else X[N-b-1]
                G = store(extended(F(top if bot <= top else bot) / F(s[2])))
                if G >= CV[n-1][1 if at01 else 0]: flags[n-1] = cand
                if N - pc <= 3: break
    lv = "0.01" if at01 else "0.05"
    if N not in flags:
        o.rec(B(29 if at01 else 27)); o.rec("NESSUNA OSSERVAZIONE E'AFFETTA DA ERRORE"); o.rec("GROSSOLANO DI MEDIA ENTITA'AL LIVELLO DI"); o.rec("SIGNIFICATIVITA'DEL TEST G=" + lv); return
    o.rec(B(13)); o.rec("ATTENZIONE!!!")
    if (N-1) not in flags:
        o.rec("LA SEGURNTE OSSERVAZIONE E' AFFETTA DA ERRORE" if at01 else "LA SEGUENTE OSSERVAZIONE E' AFFETTA DA ERRORE"); o.rec("GROSSOLANO AL LIVELLO DI SIGNIFICATIVITA'DEL"); o.rec("TEST G=" + lv)
    else:
        o.rec("LE SEGUENTI OSSERVAZIONI SONO AFFETTE"); o.rec("DA ERRORE GROSSOLANO AL LIVELLO"); o.rec("DI SIGNIFICATIVITA'DEL TEST G=" + lv)
    k = 0
    for n in range(1, N+1):
        if n in flags: o.rec(D(flags[n])); k += 1
    if N < 4:
        o.rec(B(37 if at01 else 18)); o.rec("IL CAMPIONE EPURATO DEL SUDDETTO ERRORE"); o.rec("PERDEREBBE DI SIGNIFICATIVITA'."); return
    if N - k < 3:
        o.rec(B(17 if at01 else 16)); o.rec("IL CAMPIONE EPURATO DEI SUDDETTI ERRORI"); o.rec("PERDEREBBE DI SIGNIFICATIVITA'."); return
    p = summ[N-k]
    o.rec("IL CAMPIONE EPURATO DEL SUDDETTO ERRORE HA:" if k == 1 else "IL CAMPIONE EPURATO DEI SUDDETTI ERRORI HA:")
    o.rec("       MEDIA...........M = ", D(p[0])); o.rec("    VARIANZA.........VAR = ", D(p[1])); o.rec("                   E.Q.M.= ", D(p[2])); o.rec("  E.Q.M. DELLA MEDIA.....= ", D(p[3]))
    o.rec("STIMA CORRETTA DELLA MISURA TEORICA VERA:"); o.rec(D(p[0]), " +/-", D(p[3]))

TEXTS = {6100:"INTEGER overflow on input",6101:"invalid INTEGER",6103:"invalid REAL",6104:"REAL math overflow",6501:"end of file encountered"}

def run(text):
    o = Out(); inp = In(text); err = ""
    def rd_int(cur):
        t = inp.value(); return cur if t is None else conv_int(t)
    def rd_real(cur):
        t = inp.value(); return cur if t is None else conv_real(t)
    try:
        N = 0; answer = 0
        while True:
            for _ in range(6): o.rec(B(56))
            for l in BANNER: o.rec(l)
            for _ in range(7): o.rec(B(56))
            o.rec("DIGITARE LA TAGLIA DEL CAMPIONE...."); N = rd_int(N)
            while N > 25 or N < 3:
                o.rec(B(13)); o.rec("ATTENZIONE!!!")
                if N > 25: o.rec("CAMPIONE NON SUPPORTATO!"); o.rec("LA TAGLIA (N) E'TROPPO GRANDE."); o.rec("RIDURNE LA DIMENSIONE (N<26).")
                else: o.rec("CAMPIONE NON SIGNIFICATIVO!"); o.rec("LA TAGLIA (N) E'TROPPO PICCOLA."); o.rec("AUMENTARNE LA DIMENSIONE (N>2).")
                o.rec(B(37)); o.rec("DIGITARE LA TAGLIA DEL NUOVO CAMPIONE...."); N = rd_int(N)
            o.rec(B(39)); o.rec("DIGITARE IN FORMATO COLONNA I RISULTATI"); o.rec("DELLE OSSERVAZIONI....")
            X = [rd_real(0.0) for _ in range(N)]
            o.rec("CAMPIONE DI", ("i", N), "       ELEMENTI IN MEMORIA.  -OK-"); o.rec(B(26))
            summ = {N: summary(X)}; s = summ[N]
            o.rec("               MEDIA...........M = ", D(s[0])); o.rec("            VARIANZA.........VAR = ", D(s[1])); o.rec("ERRORE QUADRATICO MEDIO....E.Q.M.= ", D(s[2])); o.rec("E.Q.M. DELLA MEDIA.......E.Q.M.M.= ", D(s[3]))
            o.rec(B(40)); o.rec("STIMA DELLA MISURA TEORICA VERA:"); o.rec(D(s[0]), " +/-", D(s[3]))
            o.rec(B(43)); o.rec("DIGITARE IL LIVELLO DI SIGNIFICATIVITA'DEL"); o.rec("TEST (0.01 OPPURE 0.05)....")
            level = to_single(rd_real(0.0))
            while level != L01 and level != L05:
                o.rec(B(23)); o.rec("ATTENZIONE!!!"); o.rec("IL LIVELLO DI SIGNIFICATIVITA'DEL TEST G=", ("s", level)); o.rec("NON E'VALIDO."); level = 0.0
                o.rec(B(39)); o.rec("RIPROVARE CON UNO DEI VALORI CONSENTITI"); o.rec("                     (0.01 OPPURE 0.05)....")
                level = to_single(rd_real(level))
            gtest(o, X, N, level, summ)
            N = 0
            o.rec(B(15)); o.rec("IL TEST E'TERMINATO."); o.rec(B(15)); o.rec("ALTRO CAMPIONE DA TESTARE ?"); o.rec("RISPONDERE CON:"); o.rec("                  1......PER RIAVVIARE"); o.rec("                  0......PER USCIRE")
            answer = rd_int(answer); o.rec(B(36))
            if answer != 1: break
        if o.pending: o.data += "\r\n"
        o.data += "Stop - Program terminated.\r\n"; status = 0
    except IoFail as f:
        err = "\r\nrun-time error F%d: READ(CON)\r\n- %s\r\n" % (f.code, TEXTS[f.code]); status = 1
    except MathOverflow:
        err = "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"; status = 132
    if o.pending: o.data += "\r\n"
    return o.data, err, status

if __name__ == "__main__":
    d = sys.argv[1]; bad = 0
    for name in sys.argv[2:]:
        text = open(f"{d}/{name}.in", newline="").read()
        out, err, status = run(text)
        ok = (out == open(f"{d}/{name}.out", newline="").read(), err == open(f"{d}/{name}.err", newline="").read(), status == int(open(f"{d}/{name}.status").read()))
        print(name, "out" if ok[0] else "OUT DIFFERS", "err" if ok[1] else "ERR DIFFERS", "status" if ok[2] else "STATUS DIFFERS")
        bad += not all(ok)
    sys.exit(1 if bad else 0)
