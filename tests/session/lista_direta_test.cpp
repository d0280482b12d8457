// The direct reader of product lists against the document reader: for every reply, plain or odd, well-formed
// or mangled, LerListaProdutos gives exactly what parsing the reply into a QJsonDocument and mapping it gives
// (the same products to the bit, or the same error message).
#include "platform/error.h"
#include "session/ApiVelmorController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <variant>

namespace {

// The index tells the outcomes apart: 0 holds the products, 1 the message. mesmoResultado compares
// the indexes before it takes either side out.
template <class Produto>
using Resultado = std::variant<std::vector<Produto>, QString>; // the products, or the error message

// Runs one reader and turns its platform::Exception into a value, so that a failure can be
// compared like a result. An exception of another type is not caught here and fails the test that
// called it.
template <class Produto, class Ler>
Resultado<Produto> resultado(Ler &&ler)
{
    try {
        return ler();
    } catch (const platform::Exception &e) {
        return e.message();
    }
}

// Compares the bytes of the doubles, since == is too lax here: 0.0 == -0.0 holds although the sign
// bit differs, and Valores contains "-0.0". It also lets a NaN match an identical NaN, which ==
// would refuse.
bool mesmoNumero(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares in two rounds, first the values and then whether the texts are null. The second round
// is needed because a null QString equals an empty one under ==, so a reader that gave "" for null
// would pass the first.
template <class Produto>
::testing::AssertionResult mesmosProdutos(const Produto &a, const Produto &b)
{
    // Gives "" for members that agree and the member's name otherwise, so the loop below reports
    // the first non-empty entry. The comparisons all run while the list is built, before the loop
    // starts.
    const auto campo = [](bool igual, const char *nome) { return igual ? "" : nome; };
    for (const char *diferente :
         {campo(a.Id == b.Id, "Id"), campo(a.Nome == b.Nome, "Nome"), campo(a.Gtin == b.Gtin, "Gtin"),
          campo(a.Codigo == b.Codigo, "Codigo"), campo(mesmoNumero(a.ValorVenda, b.ValorVenda), "ValorVenda"),
          campo(mesmoNumero(a.ValorVenda2, b.ValorVenda2), "ValorVenda2"),
          campo(mesmoNumero(a.CustoMedio, b.CustoMedio), "CustoMedio"), campo(a.Unid == b.Unid, "Unid"),
          campo(mesmoNumero(a.Estoque, b.Estoque), "Estoque"),
          campo(mesmoNumero(a.EstDisponivel, b.EstDisponivel), "EstDisponivel"),
          campo(a.Referencia == b.Referencia, "Referencia"), campo(a.Localizacao == b.Localizacao, "Localizacao"),
          campo(a.UId == b.UId, "UId"), campo(a.UsaSerial == b.UsaSerial, "UsaSerial"),
          campo(a.PodeFracionar == b.PodeFracionar, "PodeFracionar"),
          campo(a.CodigoBalanca == b.CodigoBalanca, "CodigoBalanca"), campo(a.Validade == b.Validade, "Validade"),
          campo(mesmoNumero(a.QtdAtacado, b.QtdAtacado), "QtdAtacado")}) {
        if (*diferente)
            return ::testing::AssertionFailure() << "member " << diferente << " differs";
    }
    // With if constexpr the body is dropped when the template is built for another product type,
    // so that type need not have a DescricaoPDV at all.
    if constexpr (std::is_same_v<Produto, TViewProdutoEssencialVO>)
        if (a.DescricaoPDV != b.DescricaoPDV || a.DescricaoPDV.isNull() != b.DescricaoPDV.isNull())
            return ::testing::AssertionFailure() << "member DescricaoPDV differs";
    // Empty and null texts alike are the same to the letter too.
    for (const auto &[x, y] : {std::pair(&a.Nome, &b.Nome), std::pair(&a.Gtin.Value(), &b.Gtin.Value()),
                               std::pair(&a.Codigo.Value(), &b.Codigo.Value()), std::pair(&a.Unid.Value(), &b.Unid.Value()),
                               std::pair(&a.Referencia.Value(), &b.Referencia.Value()),
                               std::pair(&a.Localizacao.Value(), &b.Localizacao.Value()), std::pair(&a.UId, &b.UId),
                               std::pair(&a.PodeFracionar.Value(), &b.PodeFracionar.Value())})
        if (x->isNull() != y->isNull())
            return ::testing::AssertionFailure() << "a text is null on one side only: '" << x->toStdString() << "'";
    return ::testing::AssertionSuccess();
}

// The reply read by LerListaProdutos and by the document reader alone give the same.
template <class Produto = TViewProdutoEssencialVO>
::testing::AssertionResult mesmoResultado(const QByteArray &resposta)
{
    using Api = BasicApiVelmorController<Produto>;
    // Both readers get the same bytes. The left side is the public entry point, the right side the
    // document reader called directly, which serves as the reference for products and for error
    // messages alike.
    const auto lido = resultado<Produto>([&] { return Api::LerListaProdutos(resposta); });
    const auto esperado = resultado<Produto>([&] { return Api::lerListaDoDocumento(resposta); });
    // Built on demand, for failures only, and cut to 300 bytes so that a long reply does not swamp
    // the test output.
    const auto onde = [&] { return " for reply: " + resposta.left(300).toStdString(); };
    // The index must match before std::get is used below, because std::get on the alternative that
    // is not held throws. In the message itself, get<1> is evaluated only when lido does hold a
    // message.
    if (lido.index() != esperado.index())
        return ::testing::AssertionFailure() << (lido.index() == 0 ? "products where an error was expected" : "an error where products were expected: " + std::get<1>(lido).toStdString()) << onde();
    // Two failures count as equal only with the same text, so a malformed reply must lead to the
    // same message by either way.
    if (lido.index() == 1) {
        if (std::get<1>(lido) != std::get<1>(esperado))
            return ::testing::AssertionFailure() << "messages differ: " << std::get<1>(lido).toStdString() << " / "
                                                 << std::get<1>(esperado).toStdString() << onde();
        return ::testing::AssertionSuccess();
    }
    const auto &a = std::get<0>(lido);
    const auto &b = std::get<0>(esperado);
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " products instead of " << b.size() << onde();
    // The sizes are equal at this point, so one index serves both lists. The first product that
    // differs ends the comparison and is named by its position.
    for (size_t i = 0; i < a.size(); ++i)
        if (auto r = mesmosProdutos(a[i], b[i]); !r)
            return r << " in product " << i << onde();
    return ::testing::AssertionSuccess();
}

// A product with every member the readers take, as the web ERP writes it, plus members they skip.
struct Membro
{
    const char *chave;
    // Raw JSON text, quotes included where the value is a string. It is copied unchecked into the
    // reply, which is how the tests get malformed values into an otherwise good product.
    QByteArray valor;
};

// The id also sets Codigo, as ten times its value: id 2 gives "20". The order matters to the
// tests, since MembrosQueFaltamSobramOuSeRepetem changes the name of entry 1 and counts on it
// being Nome.
std::vector<Membro> produtoBase(int id)
{
    return {{"Id", QByteArray::number(id)},
            {"Nome", "\"Caf\xc3\xa9 Torrado 500g\""},
            {"Codigo", "\"" + QByteArray::number(id * 10) + "\""},
            {"Gtin", "\"7891000100103\""},
            {"ValorVenda", "15.9"},
            {"ValorVenda2", "14"},
            {"Unid", "\"PC\""},
            {"Referencia", "null"},
            {"Localizacao", "\"G3\""},
            {"Uid", "\"4f1c2a90\""},
            {"UsaSerial", "false"},
            {"CustoMedio", "9.5"},
            {"Estoque", "10.5"},
            {"EstDisponivel", "8"},
            {"CodigoBalanca", "0"},
            {"QtdAtacado", "6"},
            {"DescricaoPDV", "\"CAFE 500G\""},
            {"IdEmpresa", "3"},
            {"DataAlteracao", "\"2026-12-01T10:00:00\""},
            {"Fotos", "[{\"url\": \"a.png\", \"tam\": [1, 2.5, null, true]}]"}};
}

// Joins the members in the order given and keeps duplicates, so the tests control both. The
// separators ", " and ": " are part of the contract: RespostasComunsSaoLidasDiretoEIguais replaces
// them to vary the white space.
QByteArray objeto(const std::vector<Membro> &membros)
{
    QByteArray out = "{";
    for (const auto &m : membros) {
        // The text is just "{" until the first member is in, so a size above 1 means a comma is
        // due.
        if (out.size() > 1)
            out += ", ";
        out += '"' + QByteArray(m.chave) + "\": " + m.valor;
    }
    return out + '}';
}

// The caller supplies the commas for the extra root members: antes must end with one and depois
// begin with one, as in antes = "@odata.context": "x", followed by the list. Without them the root
// object would be malformed.
QByteArray lista(const std::vector<QByteArray> &objetos, const QByteArray &antes = {}, const QByteArray &depois = {})
{
    QByteArray out = "{" + antes + "\"value\": [";
    for (size_t i = 0; i < objetos.size(); ++i)
        out += (i ? ", " : "") + objetos[i];
    return out + "]" + depois + "}";
}

// Takes product 7 and swaps the value of the member with that key, leaving its position alone. A
// key that the base product lacks changes nothing.
QByteArray objetoCom(const char *chave, const QByteArray &valor)
{
    auto membros = produtoBase(7);
    for (auto &m : membros)
        if (std::strcmp(m.chave, chave) == 0)
            m.valor = valor;
    return objeto(membros);
}

// The altered product comes second, after an untouched one, so the reader is already in the middle
// of a list when it meets the odd value. Tests that look at the altered product therefore use
// index 1.
QByteArray comValor(const char *chave, const QByteArray &valor)
{
    return lista({objeto(produtoBase(1)), objetoCom(chave, valor)});
}

// Values of every kind a member may carry, the odd ones included.
const QByteArray Valores[] = {
    "0", "-0", "7", "-7", "12.5", "15.90", "1.0", "-0.0", "1e2", "1E+2", "2.5e-3", "1.5E3", "0.1", "4.35",
    "2147483647", "2147483648", "-2147483649", "9007199254740993", "999999999999999999", "1000000000000000000",
    "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
    "123456789012345678901234567890", "1e19", "1e308", "1e309", "-1e309", "1e-320", "1e-400", "1.0000000000000000001",
    "0.000000000000000000001", "-0.00000000000000000001", "12345678901234.5", "-123456789012345.6",
    "0.1234567890123456789", "9007199254740993.5", "1.7976931348623157", "0.30000000000000004", "123.456",
    "-0.000001", "100000000000000000000.5", "0.5", "-0.5", "999999999999999.9", "4503599627370497.5",
    "01", "1.", ".5", "+1", "-", "1e", "1e+", "0x10", "NaN", "Infinity",
    "true", "false", "null", "nul", "True", "\"true\"", "\"TRUE\"", "\"sim\"",
    "\"\"", "\"null\"", "\" 12 \"", "\"12,5\"", "\"1.234,56\"", "\"1,234.56\"", "\"abc\"", "\"4294967297\"",
    "\"-12\"", "\"1e3\"", "\"12.\"",
    "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u00e9\\u00C9\"", "\"\\ud83d\\ude00\"", "\"\\ud800\"", "\"\\udc00x\"",
    "\"\\u0000\"", "\"\\u00\"", "\"\\q\"", "\"\\'\"", "\"\\\xc3\xa9\"", "\"a\tb\"", "\"a\nb\"", "\"\x01\"",
    "\"\xf0\x9f\x98\x80 \xe2\x82\xac \xc3\xa7\"", "\"\xc0\x80\"", "\"\xed\xa0\x80\"", "\"\xf5\x80\x80\x80\"",
    "\"\xc3\"", "\"\xe2\x82\"", "\"\xef\xbf\xbf\"", "\"\xef\xb7\x90\"", "\"\xf0\x9f\xbf\xbe\"", "\"\x80\"",
    "\"\xff\"", "\"Pa\xc3\xa7oca \\\"Doce\\\" \\u2013 1kg\"",
    "[]", "{}", "[1, 2]", "{\"a\": {\"b\": [null]}}", "[\"x\"]", "{\"Id\": 3}",
    "[1,]", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "\"unterminated",
};

} // namespace

// Comparing results alone could not show which reader did the work, so this test also calls
// lerListaDireta itself and requires that it return a list for replies of the usual shape.
TEST(ListaDireta, RespostasComunsSaoLidasDiretoEIguais)
{
    // The shape the web ERP sends goes the direct way, with the same products as the document.
    const QByteArray simples = lista({objeto(produtoBase(1)), objeto(produtoBase(2)), objeto(produtoBase(3))});
    using Api = TApiVelmorController;
    const auto direta = Api::lerListaDireta(simples);
    ASSERT_TRUE(direta.has_value());
    ASSERT_EQ(direta->size(), 3u);
    EXPECT_EQ(direta->at(0).Nome, QString::fromUtf8("Café Torrado 500g"));
    // Product 2 carries Codigo "20", from 2 * 10 in produtoBase.
    EXPECT_EQ(direta->at(1).Codigo.Value(), "20");
    EXPECT_DOUBLE_EQ(direta->at(2).Estoque, 10.5);
    EXPECT_TRUE(mesmoResultado(simples));

    // Variants that must still go the direct way: an empty list, root members before and after it,
    // white space around the reply, line breaks after commas and no space after colons. The
    // replacements work on copies and touch no string contents, since no text in these products
    // contains ", " or ": ".
    for (const QByteArray &resposta :
         {QByteArray(R"({"value": []})"), lista({}, R"("@odata.context": "x", )", R"(, "@odata.count": 3)"),
          QByteArray(" \r\n\t") + simples + " \n", QByteArray(simples).replace(", ", ",\r\n\t "),
          QByteArray(simples).replace(": ", ":")}) {
        EXPECT_TRUE(Api::lerListaDireta(resposta).has_value()) << resposta.left(200).toStdString();
        EXPECT_TRUE(mesmoResultado(resposta));
    }
}

// Puts the entries of Valores in turn into each of the 20 members, skipped ones included, and
// compares both product types. Some entries, such as the unterminated string, spoil the whole
// reply; then the two error messages have to agree.
TEST(ListaDireta, CadaValorEmCadaMembro)
{
    for (const auto &m : produtoBase(1))
        for (const QByteArray &valor : Valores) {
            const QByteArray resposta = comValor(m.chave, valor);
            EXPECT_TRUE(mesmoResultado(resposta)) << m.chave << " = " << valor.toStdString();
            EXPECT_TRUE(mesmoResultado<quelvar::TViewProdutoEssencialVO>(resposta)) << m.chave << " = " << valor.toStdString();
        }
}

// Collects replies whose member lists are irregular and compares them in one loop at the end. No
// expected values are written down: the document reader decides what a missing, repeated or
// renamed member means.
TEST(ListaDireta, MembrosQueFaltamSobramOuSeRepetem)
{
    const auto base = produtoBase(5);
    std::vector<QByteArray> respostas;
    for (size_t i = 0; i < base.size(); ++i) {
        auto sem = base;
        sem.erase(sem.begin() + qsizetype(i));
        respostas.push_back(lista({objeto(sem)}));                     // missing
        auto repetido = base;
        // The second value is a string even for numeric members such as Estoque, so the outcome
        // depends on which of the two occurrences a reader takes. Both readers must take the same
        // one.
        repetido.push_back({base[i].chave, "\"outro\""});
        respostas.push_back(lista({objeto(repetido)}));                // repeated, the last one differs
        auto repetidoIgual = base;
        repetidoIgual.push_back(base[i]);
        respostas.push_back(lista({objeto(repetidoIgual)}));
        auto invertido = base;
        // Puts Fotos first and Id last, so a reader that expects the usual order has to cope with
        // none of it.
        std::reverse(invertido.begin(), invertido.end());
        respostas.push_back(lista({objeto(invertido)}));               // another member order
    }
    // Names differ from the wanted ones only in letter case, or are written with escapes.
    auto caixa = base;
    // Entry 1 is Nome. Only the letter case changes, so this shows whether both readers treat
    // "nome" as the wanted member or as an unknown one.
    caixa[1].chave = "nome";
    respostas.push_back(lista({objeto(caixa)}));
    caixa[1].chave = "NOME";
    respostas.push_back(lista({objeto(caixa), objeto(base)}));
    auto escapado = base;
    escapado[1].chave = "Nom\\u0065";
    respostas.push_back(lista({objeto(escapado)}));
    escapado[1].chave = "N\\u00f3me";
    respostas.push_back(lista({objeto(base), objeto(escapado)}));
    auto extra = base;
    // A longer name that begins with the letters "Nom", an empty name, and a "value" inside the
    // product that must not be confused with the list at the root.
    extra.push_back({"Nom\xc3\xa9", "1"});
    extra.push_back({"", "\"vazio\""});
    extra.push_back({"value", "[1, 2]"});
    respostas.push_back(lista({objeto(extra)}));
    // Deep values in a skipped member, around the nesting the direct reader leaves to the document.
    for (int profundidade : {10, 60, 61, 62, 63, 64, 65, 200, 1100}) {
        // The brackets stand inside the root object, the list and the product, three levels
        // already, so 61 brackets reach level 64. With 1100 the nesting also passes the 1024
        // levels that Qt's JSON parser accepts, which makes the error path part of the comparison.
        auto fundo = base;
        fundo.push_back({"Fundo", QByteArray(profundidade, '[') + "1" + QByteArray(profundidade, ']')});
        respostas.push_back(lista({objeto(fundo)}));
    }
    for (const auto &resposta : respostas)
        EXPECT_TRUE(mesmoResultado(resposta));
}

// Varies what surrounds the products: roots that are no object, a "value" of the wrong kind or
// given twice, trailing commas, text after the end, a byte order mark and an escaped "value" key.
TEST(ListaDireta, FormasDaRaiz)
{
    const QByteArray p = objeto(produtoBase(1));
    // The entry that ends in a zero byte passes its length, 3, explicitly. Without it the
    // QByteArray would stop at the zero and the case would equal an ordinary reply.
    const QByteArray respostas[] = {
        "", " ", "null", "[]", "{}", "\"value\"", "<html><body>Erro</body></html>", "Token expired",
        "{\"valor\": []}", "{\"value\": {}}", "{\"value\": null}", "{\"value\": [1]}", "{\"value\": [" + p + ", 1]}",
        "{\"value\": [" + p + ", null]}", "{\"value\": [" + p + ", []]}", "{\"value\": [{\"Id\": 1}]}",
        "{\"value\": [" + p + "]", "{\"value\": [" + p + "]}}", "{\"value\": [" + p + "]} x", "{\"value\": [" + p + QByteArray("]}\0", 3),
        "{\"value\": [" + p + "]} {}", "[{\"value\": [" + p + "]}]", "\xef\xbb\xbf{\"value\": [" + p + "]}",
        "{\"value\": [" + p + "], \"value\": []}", "{\"value\": [], \"value\": [" + p + "]}",
        "{\"value\": [" + p + "],}", "{\"value\": [" + p + ",]}", "{\"value\" : [ " + p + " ] , \"n\" : 1 }",
        "{\"a\": [1, {\"b\": \"\\u00e9\"}], \"value\": [" + p + "], \"z\": {\"value\": 2}}",
        "{\"Value\": [" + p + "]}", "{\"valu\\u0065\": [" + p + "]}", "{\"value\": [" + p + "]\n}\n\n",
    };
    for (const auto &resposta : respostas)
        EXPECT_TRUE(mesmoResultado(resposta));
}

// Damages a good reply in a systematic way and then at random. Most results are malformed, so this
// mainly checks that both readers stop with the same message, and that damage which leaves valid
// JSON gives the same products.
TEST(ListaDireta, RespostasCortadasEEstragadas)
{
    // The third product adds escapes, a surrogate pair and escaped quotes, so the cuts and changes
    // also land in the middle of those sequences.
    const QByteArray completa = lista({objeto(produtoBase(1)), objeto(produtoBase(2)),
                                       objetoCom("Nome", "\"A\\u00e7\\ud83d\\ude00 \\\"x\\\"\"")});
    // Cut at every byte.
    for (qsizetype n = 0; n < completa.size(); ++n)
        ASSERT_TRUE(mesmoResultado(completa.left(n))) << "cut at " << n;

    // One byte changed, dropped or repeated, at random places, with the bytes that matter most to a reader.
    const char bytes[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '0', '9', '-', '+', '.', 'e', 'E', 'u', 'n', 't',
                          'f', ' ', '\n', '\0', '\x01', '\x7f', '\x80', '\xbf', '\xc3', '\xe2', '\xed', '\xf0', '\xff'};
    // The fixed seed makes the draws repeat from run to run with the same standard library, so the
    // case number printed on failure is enough to find the damaged reply again.
    std::mt19937 sorteio(20261212);
    // Both bounds of this distribution are inclusive, hence the - 1 here and in the next line.
    std::uniform_int_distribution<qsizetype> lugar(0, completa.size() - 1);
    std::uniform_int_distribution<size_t> qual(0, std::size(bytes) - 1);
    for (int i = 0; i < 4000; ++i) {
        QByteArray estragada = completa;
        const qsizetype em = lugar(sorteio);
        // Of the 4000 rounds, 2000 replace a byte, 1000 drop one and 1000 double one. A
        // replacement may draw the byte already there, which leaves the reply intact and is still
        // a valid comparison.
        switch (i % 4) {
        case 0:
        case 1:
            estragada[em] = bytes[qual(sorteio)];
            break;
        case 2:
            estragada.remove(em, 1);
            break;
        case 3:
            estragada.insert(em, estragada[em]);
            break;
        }
        ASSERT_TRUE(mesmoResultado(estragada)) << "case " << i;
    }
}

// The other tests would miss a mistake that both readers share. This one goes from the
// QJsonDocument to the expected values without any of the controller's code.
TEST(ListaDireta, ConfereComODocumento)
{
    // Independent of both readers: what the document holds, mapped by hand, for a few members.
    const QByteArray completa = lista({objeto(produtoBase(1)), objeto(produtoBase(2))});
    const auto produtos = TApiVelmorController::LerListaProdutos(completa);
    const QJsonArray array = QJsonDocument::fromJson(completa).object().value(QStringLiteral("value")).toArray();
    ASSERT_EQ(produtos.size(), size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject o = array[i].toObject();
        const auto &p = produtos[size_t(i)];
        EXPECT_EQ(p.Id, o.value(QStringLiteral("Id")).toInt());
        EXPECT_EQ(p.Nome, o.value(QStringLiteral("Nome")).toString());
        EXPECT_EQ(p.Codigo.Value(), o.value(QStringLiteral("Codigo")).toString());
        // An exact comparison on purpose: the price must be the very double that Qt gets from the
        // same digits.
        EXPECT_EQ(p.ValorVenda, o.value(QStringLiteral("ValorVenda")).toDouble());
        EXPECT_EQ(p.Estoque, o.value(QStringLiteral("Estoque")).toDouble());
        EXPECT_EQ(p.DescricaoPDV, o.value(QStringLiteral("DescricaoPDV")).toString());
        EXPECT_EQ(p.Referencia.Value(), QString()); // null
    }

    // This number is 2^53 + 1, the first positive integer a double cannot hold. Read by way of a
    // double it would come out as 9007199254740992, so the check shows that integers are read as
    // integers.
    const auto grande = TApiVelmorController::LerListaProdutos(comValor("CodigoBalanca", "9007199254740993"));
    EXPECT_EQ(grande.at(1).CodigoBalanca, 9007199254740993LL);
    const auto nulo = TApiVelmorController::LerListaProdutos(comValor("Nome", "null"));
    EXPECT_EQ(nulo.at(1).Nome, QString());
    // The two escapes form one surrogate pair, a single character beyond the 16-bit range, which
    // in UTF-8 takes the four bytes expected below.
    const auto par = TApiVelmorController::LerListaProdutos(comValor("Nome", "\"\\ud83d\\ude00\""));
    EXPECT_EQ(par.at(1).Nome, QString::fromUtf8("\xf0\x9f\x98\x80"));
}
