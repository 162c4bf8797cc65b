#!/usr/bin/env python3
"""Writes the small data folder the tests use: the five index files and the
title file under tests/data/cfg/, code page 1251, CR LF line ends.

    python3 tests/data/make_sample.py tests/data

The content is our own: a few hundred common English headwords with their
crossword forms and page codes, and Russian grammar terms with article
numbers. The test dictlookup_test runs this script again and compares its
output with the committed files.
"""
import os
import sys

# Headwords, upper case as the index stores them, grouped by first letter.
# Spaces, hyphens and apostrophes are kept in the headword and dropped from
# the crossword form. Duplicates are deliberate: a headword listed on two
# lines is found twice.
HEADWORDS = """
A ABANDON ABBEY ABLE ABOUT ABOVE ACCEPT ACROSS ACT ACTOR ADD AFTER AGAIN AIR ALL ALL RIGHT ANGLE ANIMAL ANSWER APPLE ARM ASK
BABY BACK BAD BAG BAKE BALL BANK BAT BATH BE BEAR BEAUTY BED BEE BEGIN BELL BIRD BLACK BLUE BOAT BOOK BOX BREAD BUT BUY
CAB CAKE CALL CAN CAP CAR CARD CAT CHAIR CHILD CITY CLEAN CLOCK COAT COLD COME CORN COT CUP CUT
DAY DEAR DEEP DESK DIG DINNER DO DOG DOOR DOWN DREAM DRESS DRINK DRY DUCK DUST
EACH EAR EARLY EARTH EAST EASY EAT EGG EIGHT END EVENING EVERY EYE
FACE FACT FALL FAMILY FAR FARM FAST FAT FEAR FEW FIELD FIRE FISH FIVE FLAG FLOWER FLY FOOT FOR FOX FROG FULL FUN
GAME GARDEN GATE GIFT GIRL GIVE GLASS GO GOAT GOLD GOOD GRASS GREEN GREY GUN
HAIR HALF HAND HAPPY HAT HEAD HEART HEN HILL HOME HORSE HOT HOUSE HUNT
ICE ICE-CREAM IDEA IF ILL INK INTO IRON ISLAND IT
JACKET JAM JAR JOB JOKE JOY JUG JUICE JUMP JUST
KEEP KETTLE KEY KIND KING KISS KITE KNEE KNIFE KNOW
LADY LAKE LAMP LAND LAST LATE LAUGH LEAD LEAF LEARN LEG LETTER LIGHT LINE LION LIP LONG LOVE LEAD
MAN MANY MAP MARK MEAT MILK MIND MOON MORNING MOTHER MOUSE MUD
NAIL NAME NARROW NEAR NECK NEST NET NEW NIGHT NINE NO NOSE NOTE NUT
OAK OAR OCEAN OF OFF OIL OLD ON ONE OPEN ORANGE OWL OX
PAGE PAN PAPER PARK PEN PENCIL PIG PIN PLATE PLAY POT PUT
QUEEN QUESTION QUICK QUIET QUITE
RAIN RAT RED RICE RICH RING RIVER ROAD ROCK ROOF ROOM ROSE RUN
SAD SAIL SALT SAND SEA SHIP SHOE SING SIT SKY SLEEP SNOW SON SOUP STAR SUN
TABLE TAIL TALK TEA TEN THIN TIME TOP TOWN TOY TREE TWO
UGLY UNCLE UNDER UNTIL UP US USE
VALLEY VAN VASE VERY VILLAGE VOICE
WALK WALL WARM WATER WAY WEEK WET WIND WINDOW WINTER WOLF WOOD WORD
X-RAY XYLOPHONE
YARD YEAR YELLOW YES YET YOUNG
ZEBRA ZERO ZONE ZOO
"""

# Russian grammar terms of the dictionary search, upper case, with the number
# of the article that explains each (term/<n>.txt).
TERMS = """
АББРЕВИАТУРА АКТИВНЫЙ_ЗАЛОГ АРТИКЛЬ БУДУЩЕЕ_ВРЕМЯ ВИД ВОПРОС ВРЕМЯ ГЛАГОЛ
ГЛАСНЫЙ ДЕЕПРИЧАСТИЕ ДОПОЛНЕНИЕ ЕДИНСТВЕННОЕ_ЧИСЛО ЁМКОСТЬ ЖЕНСКИЙ_РОД ЗАЛОГ
ИМЯ_ПРИЛАГАТЕЛЬНОЕ ИМЯ_СУЩЕСТВИТЕЛЬНОЕ ИНФИНИТИВ КОРЕНЬ МЕЖДОМЕТИЕ МЕСТОИМЕНИЕ
МНОЖЕСТВЕННОЕ_ЧИСЛО МУЖСКОЙ_РОД НАКЛОНЕНИЕ НАРЕЧИЕ НАСТОЯЩЕЕ_ВРЕМЯ ОБСТОЯТЕЛЬСТВО
ОКОНЧАНИЕ ОПРЕДЕЛЕНИЕ ОТРИЦАНИЕ ПАДЕЖ ПАССИВНЫЙ_ЗАЛОГ ПОДЛЕЖАЩЕЕ ПОВЕЛИТЕЛЬНОЕ_НАКЛОНЕНИЕ
ПРЕДЛОГ ПРИСТАВКА ПРИЧАСТИЕ ПРОШЕДШЕЕ_ВРЕМЯ СКАЗУЕМОЕ СЛОГ СОГЛАСНЫЙ СОЮЗ
СРАВНИТЕЛЬНАЯ_СТЕПЕНЬ СРЕДНИЙ_РОД СУФФИКС УДАРЕНИЕ ЧАСТИЦА ЧИСЛИТЕЛЬНОЕ ЧЛЕН_ПРЕДЛОЖЕНИЯ
ЯЗЫК ГЛАГОЛ
"""

TITLE = "Англо-русский словарь"


def crossword_form(headword):
    return "".join(c for c in headword if c.isalpha())


def page_code(headword):
    # The letter pages are numbered 010 (A), 020 (B) ... 260 (Z).
    return "%03d" % ((ord(headword[0]) - ord("A") + 1) * 10)


def write_lines(path, lines):
    with open(path, "wb") as out:
        out.write(b"".join(line.encode("cp1251") + b"\r\n" for line in lines))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sample.py DATA_FOLDER")
    cfg = os.path.join(sys.argv[1], "cfg")
    os.makedirs(cfg, exist_ok=True)
    headwords = []
    for line in HEADWORDS.strip().splitlines():
        # Two-word headwords are written with a space inside one token pair.
        line = line.replace("ALL RIGHT", "ALL_RIGHT")
        headwords += [word.replace("_", " ") for word in line.split()]
    terms = [term.replace("_", " ") for term in TERMS.split()]
    write_lines(os.path.join(cfg, "text.cd"), headwords)
    write_lines(os.path.join(cfg, "cross.cd"), [crossword_form(h) for h in headwords])
    write_lines(os.path.join(cfg, "page.cd"), [page_code(h) for h in headwords])
    write_lines(os.path.join(cfg, "lb.bs"), terms)
    write_lines(os.path.join(cfg, "lb_1.bs"), [str(n) for n in range(1, len(terms) + 1)])
    write_lines(os.path.join(cfg, "main.cfg"), [TITLE])


if __name__ == "__main__":
    main()
