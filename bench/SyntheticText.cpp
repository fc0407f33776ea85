/*
 * Builds Russian banking-course text from fixed word lists with a seeded splitmix64 generator;
 * every random choice goes through below(), so a seed and the same order of calls on one object
 * give the same output. List entries join several words with underscores, count as one pick and
 * are written with spaces. Sentences are clauses of subject, verb and object with an optional
 * opening filler and closing adverbial; prose, slides, questions and names build on them, and the
 * byte documents add a law text, incompressible noise and a mixed binary layout.
 */
#include "SyntheticText.h"

#include <QStringList>
#include <cstring>

namespace {
// Empty parts are skipped, so repeated spaces yield no empty words.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const QStringList& subjects()
{
    // Each list is built once, on its first use, and shared by every generator.
    static const QStringList list =
        words("банк кредитная_организация заемщик поручитель вкладчик клиент кассир операционист "
              "контролер "
              "бухгалтер руководитель уполномоченный_сотрудник залогодатель эмитент "
              "держатель_карты агент "
              "регулятор Банк_России служба_внутреннего_контроля представитель нотариус");
    return list;
}

const QStringList& verbs()
{
    static const QStringList list = words(
        "обязан_проверить вправе_потребовать должен_уведомить принимает оформляет регистрирует "
        "подписывает отражает_в_учете направляет хранит возвращает рассматривает устанавливает "
        "согласовывает идентифицирует отказывает_в_проведении приостанавливает начисляет "
        "удерживает");
    return list;
}

const QStringList& objects()
{
    static const QStringList list = words(
        "кредитный_договор договор_залога документ_удостоверяющий_личность платежное_поручение "
        "кассовый_ордер заявление_клиента выписку_по_счету доверенность анкету_клиента "
        "расчетный_документ график_платежей справку_о_доходах требование_о_досрочном_возврате "
        "сведения_о_бенефициарном_владельце уведомление_об_изменении_ставки банковскую_гарантию "
        "мемориальный_ордер акт_приема-передачи опись_ценностей журнал_регистрации");
    return list;
}

const QStringList& adjectives()
{
    static const QStringList list = words(
        "своевременно надлежащим_образом в_письменной_форме не_позднее_следующего_рабочего_дня "
        "в_установленном_порядке при_наличии_оснований в_течение_трех_дней по_месту_нахождения "
        "с_согласия_клиента в_пределах_лимита до_подписания_договора после_проверки_полномочий "
        "в_присутствии_клиента за_счет_собственных_средств в_случаях_предусмотренных_законом");
    return list;
}

const QStringList& fillers()
{
    static const QStringList list = words(
        "если а также при этом однако в том числе кроме того в частности вместе с тем согласно "
        "которого которой которые для по при о об с со в на к от до из");
    return list;
}

const QStringList& topics()
{
    static const QStringList list = words(
        "Кредитный_договор Залог_имущества Поручительство Кассовые_операции Валютный_контроль "
        "Противодействие_легализации Банковские_карты Вклады_граждан Расчетные_счета "
        "Документарные_операции Бухгалтерский_учет Обязательные_резервы Защита_прав_потребителей "
        "Банковская_тайна Инкассация Хранение_ценностей Операции_с_векселями "
        "Потребительский_кредит");
    return list;
}

const QStringList& lastNames()
{
    static const QStringList list =
        words("Иванова Петров Сидорова Кузнецов Смирнова Попов Васильева Соколов Михайлова Новиков "
              "Федорова Морозов Волкова Алексеев Лебедева Семенов Егорова Павлов Козлова Степанов");
    return list;
}

// Works on a copy, since replace changes the string it is called on.
QString spaced(const QString& word)
{
    QString w = word;
    return w.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Only the first character is upper-cased; an empty string comes back empty.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}
} // namespace

// The seed is scaled and offset before use, so seed 0 also starts from a non-zero state.
SyntheticText::SyntheticText(std::uint64_t seed)
    : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull)
{
}

// Each call advances the state by a fixed step and returns a scrambled copy, so the state never
// depends on earlier outputs.
std::uint64_t SyntheticText::next()
{
    // splitmix64: small, fast and the same everywhere
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint32_t SyntheticText::below(std::uint32_t n)
{
    // The top 32 bits are reduced modulo n, so n must be above zero.
    return std::uint32_t((next() >> 32) % n);
}

const QString& SyntheticText::pick(const QStringList& list)
{
    // The list must not be empty, since below would divide by zero.
    return list[qsizetype(below(std::uint32_t(list.size())))];
}

// Words are counted by entry parts and whole clauses are added, so the sentence may run past
// `count`: with count 6, a clause of a one-word subject, "обязан_проверить" and
// "кредитный_договор" counts 5, takes a comma and a second clause follows. A count of 0 or less
// gives just ".".
QString SyntheticText::sentence(int count)
{
    QString s;
    int written = 0;
    while (written < count) {
        QStringList parts{pick(subjects()), pick(verbs()), pick(objects())};
        // The closing adverbial comes with odds of one in two, the opening filler with one in
        // three.
        if (below(2) == 0)
            parts.append(pick(adjectives()));
        if (below(3) == 0)
            parts.insert(0, pick(fillers()));
        for (const QString& part : std::as_const(parts)) {
            if (!s.isEmpty())
                s += QLatin1Char(' ');
            s += spaced(part);
            // An entry counts one word more than its underscores, so "кредитный_договор" counts 2.
            written += int(part.count(QLatin1Char('_'))) + 1;
        }
        if (written < count)
            s += QLatin1Char(',');
    }
    return capitalised(s) + QLatin1Char('.');
}

// The text stops after the sentence that reaches `chars`, overshooting by at most that sentence; a
// `chars` of 0 or less gives an empty string.
QString SyntheticText::prose(int chars)
{
    QString text;
    while (text.size() < chars) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += sentence(between(6, 16));
    }
    return text;
}

QString SyntheticText::question(int options)
{
    // The stem loses its full stop and its first letter is lowered, since it follows one of five
    // openings and ends with a question mark.
    QString stem = sentence(between(3, 6));
    stem.chop(1);
    static const char* const asks[] = {"В каком случае ", "Кто ", "В какой срок ",
                                       "Какой документ ", "Что из перечисленного верно, если "};
    QString text =
        QString::fromUtf8(asks[below(5)]) + stem.left(1).toLower() + stem.mid(1) + QLatin1Char('?');
    // Options are numbered from 1, each on its own CRLF line ending with a semicolon; zero options
    // leave the stem alone.
    for (int n = 1; n <= options; ++n) {
        QString option = spaced(pick(objects()));
        if (below(2) == 0)
            option += QLatin1Char(' ') + spaced(pick(adjectives()));
        text += QStringLiteral("\r\n") + QString::number(n) + QStringLiteral(") ") + option +
                QLatin1Char(';');
    }
    return text;
}

QString SyntheticText::slide(int chars, const QString& image)
{
    // Long slides get a heading, paragraphs and a list; short ones a single paragraph.
    const bool longSlide = chars >= 300;
    QString html =
        longSlide ? QStringLiteral("<h3>") + spaced(pick(topics())) + QStringLiteral("</h3>\r\n")
                  : QString();
    // Only the prose characters count toward `chars`, not the tags; a `chars` of 0 or less leaves
    // a short slide with no paragraph.
    int written = 0;
    while (written < chars) {
        const QString p = longSlide ? prose(between(150, 400)) : sentence(between(3, 6));
        html += QStringLiteral("<p>") + p + QStringLiteral("</p>");
        written += int(p.size());
    }
    if (longSlide) {
        html += QStringLiteral("\r\n<ul>");
        // Long slides end with a list of two to four sentences.
        for (int i = between(2, 4); i > 0; --i)
            html += QStringLiteral("<li>") + sentence(between(4, 8)) + QStringLiteral("</li>");
        html += QStringLiteral("</ul>");
    }
    if (!image.isEmpty())
        html += QStringLiteral("\r\n<p><img src=\"file:///_IMG_/") + image +
                QStringLiteral("\" alt=\"схема\"></p>");
    return html;
}

QString SyntheticText::hint()
{
    return QStringLiteral("Обратите внимание: ") + spaced(pick(objects())) + QLatin1Char('.');
}

QString SyntheticText::solution(int answer)
{
    return QStringLiteral("Ответ ") + QString::number(answer) + QStringLiteral(": ") +
           sentence(between(2, 4));
}

QString SyntheticText::courseName()
{
    return spaced(pick(topics())) + QStringLiteral(": ") + spaced(pick(objects()));
}

QString SyntheticText::themeName()
{
    return capitalised(spaced(pick(objects()))) + QLatin1Char(' ') + spaced(pick(adjectives()));
}

QString SyntheticText::folderName()
{
    return spaced(pick(topics()));
}

QString SyntheticText::personName()
{
    static const QString initials = QStringLiteral("АБВГДЕЖЗИКЛМНОПРСТ");
    return pick(lastNames()) + QLatin1Char(' ') + initials[below(std::uint32_t(initials.size()))] +
           QStringLiteral(". ") + initials[below(std::uint32_t(initials.size()))] +
           QLatin1Char('.');
}

QString SyntheticText::codeName()
{
    static const char* const codes[] = {
        "Гражданский кодекс РФ", "Налоговый кодекс РФ", "Трудовой кодекс РФ",
        "Кодекс РФ об административных правонарушениях", "Уголовный кодекс РФ"};
    return QString::fromUtf8(codes[below(5)]);
}

QString SyntheticText::lawName()
{
    // Days go only up to 28, so any month gives a real date; the month is padded to two digits, 3
    // becoming "03".
    return QStringLiteral("Федеральный закон от ") + QString::number(between(1, 28)) +
           QLatin1Char('.') + QString::number(between(1, 12)).rightJustified(2, QLatin1Char('0')) +
           QLatin1Char('.') + QString::number(between(1990, 2015)) + QStringLiteral(" N ") +
           QString::number(between(1, 450)) + QStringLiteral("-ФЗ \"О ") + spaced(pick(objects())) +
           QLatin1Char('"');
}

QString SyntheticText::letterName()
{
    return QStringLiteral("Письмо Банка России от ") + QString::number(between(1, 28)) +
           QLatin1Char('.') + QString::number(between(1, 12)).rightJustified(2, QLatin1Char('0')) +
           QLatin1Char('.') + QString::number(between(2000, 2015)) + QStringLiteral(" N ") +
           QString::number(between(1, 200)) + QStringLiteral("-Т");
}

QByteArray SyntheticText::textDocument(qint64 bytes)
{
    QByteArray out;
    out.reserve(bytes + 4096);
    out += "<html><head><meta charset=\"utf-8\"><title>" + lawName().toUtf8() +
           "</title></head><body>\r\n";
    int article = 1;
    // The article loop can run past `bytes`; the truncation below cuts the result to exactly
    // `bytes` wherever that falls.
    while (out.size() < bytes) {
        // Articles are numbered from 1, each heading holding the anchor "st" plus its number,
        // followed by two to six paragraphs.
        out += "<h2><a name=\"st" + QByteArray::number(article) + "\"></a>Статья " +
               QByteArray::number(article) + ". " + themeName().toUtf8() + "</h2>\r\n";
        for (int part = between(2, 6); part > 0; --part)
            out += "<p>" + prose(between(200, 900)).toUtf8() + "</p>\r\n";
        ++article;
    }
    out.truncate(bytes);
    return out;
}

QByteArray SyntheticText::noise(qint64 bytes)
{
    QByteArray out(bytes, Qt::Uninitialized);
    qint64 i = 0;
    // Whole 8-byte results of next() fill the buffer; each leftover byte takes the low byte of a
    // call of its own, and zero bytes give an empty array.
    for (; i + 8 <= bytes; i += 8) {
        const std::uint64_t v = next();
        std::memcpy(out.data() + i, &v, 8);
    }
    for (; i < bytes; ++i)
        out[i] = char(next());
    return out;
}

QByteArray SyntheticText::mixedDocument(qint64 bytes)
{
    QByteArray out;
    out.reserve(bytes + (1 << 20));
    while (out.size() < bytes) {
        // A run of text, a picture, a formatting table; the sizes keep the shares stated in the
        // header on average.
        const QString text = prose(between(20000, 120000));
        // Each character becomes two bytes, low byte first; 30,000 characters give 60,000 text
        // bytes, then 40,000 of noise and 20,000 of table, so text makes half, noise a third and
        // the table a sixth.
        const qsizetype textBytes = text.size() * 2;
        const qsizetype at = out.size();
        out.resize(at + textBytes);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            out[at + 2 * i] = char(c & 0xFF);
            out[at + 2 * i + 1] = char(c >> 8);
        }
        out += noise(qint64(textBytes) * 2 / 3);
        const qsizetype tableBytes = textBytes / 3;
        QByteArray table(tableBytes, '\0');
        // Records of four 32-bit values are written one to four record slots apart, the step drawn
        // anew each time; the bytes between stay zero.
        for (qsizetype i = 0; i + 16 <= tableBytes; i += 16 * between(1, 4)) {
            const std::uint32_t record[4] = {std::uint32_t(i / 16), below(64), below(8) * 0x100u,
                                             0xFFFF};
            std::memcpy(table.data() + i, record, sizeof record);
        }
        out += table;
    }
    // The last round can overshoot `bytes`, so the result is cut to exactly that size.
    out.truncate(bytes);
    return out;
}
