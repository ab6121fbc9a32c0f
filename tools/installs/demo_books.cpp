// The generator works in whole cents so that every voucher balances exactly
// and the month totals derived from the lines add up to the cent.
#include "installs/demo_books.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cstdint>
#include <random>

namespace fixtures {
namespace {

using Cents = std::int64_t;

// Converts cents to yuan; for example, 123456 becomes 1234.56.
double Yuan(Cents c) { return double(c) / 100.0; }

// Seeded mt19937, so one seed always yields the same books.
class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  // Inclusive range; the engine's raw output keeps runs equal on every library.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    // The span is computed unsigned; between(0, 99) gives a span of 100.
    const std::uint64_t span = std::uint64_t(high - low) + 1;
    // Two 32-bit draws are joined into one 64-bit value before the modulo.
    const std::uint64_t wide = (std::uint64_t(engine_()) << 32) | engine_();
    // The modulo maps into [0, span); between(-5, 5) returns -5 to 5.
    return low + std::int64_t(wide % span);
  }
  // True for draws 0 to percent-1 out of 0 to 99; chance(8) is true for 8 of the 100 values.
  bool chance(int percent) { return between(0, 99) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[size_t(between(0, std::int64_t(items.size()) - 1))];
  }

 private:
  std::mt19937 engine_;
};

// Unit names serve as transaction summaries, payee names, and names of the grown sub-accounts.
const std::vector<QString>& UnitNames() {
  static const std::vector<QString> names = {"市人大常委会办公室",
                                             "市政府办公室",
                                             "市发展和改革委员会",
                                             "市教育局",
                                             "市第一中学",
                                             "市实验小学",
                                             "市卫生健康委员会",
                                             "市人民医院",
                                             "市疾病预防控制中心",
                                             "市民政局",
                                             "市人力资源和社会保障局",
                                             "市农业农村局",
                                             "市水利局",
                                             "市自然资源局",
                                             "市住房和城乡建设局",
                                             "市交通运输局",
                                             "市文化广电旅游局",
                                             "市公安局",
                                             "市司法局",
                                             "市财政局",
                                             "市审计局",
                                             "市统计局",
                                             "市市场监督管理局",
                                             "市生态环境局",
                                             "市应急管理局",
                                             "市退役军人事务局",
                                             "市机关事务管理局",
                                             "市档案馆",
                                             "市图书馆",
                                             "市城市管理局",
                                             "城东街道办事处",
                                             "城西街道办事处",
                                             "东湖镇人民政府",
                                             "西山乡人民政府",
                                             "市社会福利院",
                                             "市老年大学",
                                             "市第二中学",
                                             "市中心幼儿园",
                                             "市中医院",
                                             "市妇幼保健院"};
  return names;
}

const std::vector<QString>& BankNames() {
  static const std::vector<QString> names = {
      "工商银行城中支行",   "农业银行东城支行",   "建设银行人民路支行", "中国银行新华支行",
      "交通银行解放路支行", "农村商业银行营业部", "邮政储蓄银行市分行"};
  return names;
}

// Grows the chart below the accounts that carry many units in real books.
std::vector<ChartAccount> BuildChart(int target) {
  std::vector<ChartAccount> chart = StandardChart();
  if (int(chart.size()) < target) {
    std::vector<QString> codes;
    for (const auto& a : chart) codes.push_back(a.code);
    // A negative parent index means the account has none; hasChild marks every account that is
    // some account's parent.
    const std::vector<int> parents = ParentIndexes(codes);
    std::vector<bool> hasChild(codes.size(), false);
    for (int p : parents)
      if (p >= 0) hasChild[p] = true;
    std::vector<int> growing;
    for (int i = 0; i < int(codes.size()); ++i) {
      const QString& c = codes[i];
      if (!hasChild[i] && (c.startsWith("501") || c.startsWith("505") || c.startsWith("111") ||
                           c.startsWith("211") || c.startsWith("401")))
        growing.push_back(i);
    }
    const auto& units = UnitNames();
    for (int k = 1; int(chart.size()) < target; ++k) {
      for (int i : growing) {
        if (int(chart.size()) >= target) break;
        // For example, leaf 50101 in round 2 gets the child 50101002.
        chart.push_back({codes[i] + QString("%1").arg(k, 3, 10, QChar('0')),
                         units[size_t(k - 1) % units.size()] +
                             (k > int(units.size()) ? QString::number(k) : QString())});
      }
    }
  }
  // Sorting by code is required: NameOf binary-searches the chart.
  std::sort(chart.begin(), chart.end(),
            [](const ChartAccount& a, const ChartAccount& b) { return a.code < b.code; });
  return chart;
}

// Leaf codes grouped by the part each plays in generated transactions.
struct Roles {
  std::vector<QString> taxIncome, fundIncome, subsidyIncome, expense, fundExpense, subsidyExpense,
      remittance, advance, deposit, lower;
  QString generalBank, fundBank, zeroBank, socialBank, surplus, fundSurplus;
  QHash<QString, QString> firstLeafOf;  // standard code -> first leaf at or below it
};

// under(prefix) lists leaves in chart order whose code starts with prefix. first(prefix) returns
// the first of them, or prefix itself when none exists, so each single-code role always holds a
// code.
Roles FindRoles(const std::vector<ChartAccount>& chart) {
  std::vector<QString> codes;
  for (const auto& a : chart) codes.push_back(a.code);
  const std::vector<int> parents = ParentIndexes(codes);
  std::vector<bool> hasChild(codes.size(), false);
  for (int p : parents)
    if (p >= 0) hasChild[p] = true;
  Roles r;
  std::vector<QString> leaves;
  for (int i = 0; i < int(codes.size()); ++i)
    if (!hasChild[i]) leaves.push_back(codes[i]);
  auto under = [&](const QString& prefix) {
    std::vector<QString> out;
    for (const auto& l : leaves)
      if (l.startsWith(prefix)) out.push_back(l);
    return out;
  };
  auto first = [&](const QString& prefix) {
    const auto found = under(prefix);
    return found.empty() ? prefix : found.front();
  };
  r.taxIncome = under("401");
  r.fundIncome = under("405");
  r.subsidyIncome = under("411");
  r.expense = under("501");
  r.fundExpense = under("505");
  r.subsidyExpense = under("511");
  r.remittance = under("512");
  r.advance = under("111");
  r.deposit = under("211");
  r.lower = under("112");
  r.generalBank = first("10101");
  r.fundBank = first("10102");
  r.zeroBank = first("10103");
  r.socialBank = first("10201");
  r.surplus = first("301");
  r.fundSurplus = first("305");
  // Maps every standard code, leaf or not, to the leaf that openings are placed on.
  for (const auto& a : StandardChart()) r.firstLeafOf.insert(a.code, first(a.code));
  return r;
}

// Binary search over the code-sorted chart; returns an empty string for an unknown code.
QString NameOf(const std::vector<ChartAccount>& chart, const QString& code) {
  auto it = std::lower_bound(chart.begin(), chart.end(), code,
                             [](const ChartAccount& a, const QString& c) { return a.code < c; });
  return it != chart.end() && it->code == code ? it->name : QString();
}

// balances_ holds cents per code: debits add and credits subtract, so credit-normal accounts carry
// negative balances. random_ and counter_ are references, so successive years continue one random
// sequence and one appropriation numbering.
class YearGenerator {
 public:
  YearGenerator(const Books& books, const Roles& roles, const BookOptions& options, Random& random,
                int& appropriationCounter)
      : books_(books),
        roles_(roles),
        options_(options),
        random_(random),
        counter_(appropriationCounter) {}

  // For each month, ordinary transactions come first, then the work log. The year-end closing on
  // December 31 comes last. Only nonzero openings are recorded in out.
  BookYear run(int year, const QHash<QString, Cents>& openings) {
    BookYear out;
    out.year = year;
    balances_ = openings;
    for (auto it = openings.begin(); it != openings.end(); ++it)
      if (it.value() != 0) out.openings[it.key()] = Yuan(it.value());
    year_ = &out;
    // When linesPerYear is below 12, perMonthLines is 0 and vouchersPerMonth drives the month
    // instead.
    const int perMonthLines = options_.linesPerYear / 12;
    // The package numbers a month's vouchers in four digits. A month of more
    // lines than a few thousand vouchers of two or three lines hold gathers
    // each day's transactions of one word into longer vouchers instead.
    constexpr int kVouchersAtMost = 8000;
    // For example, 30000 lines a month exceeds 24000, giving (30000 + 7999) / 8000 = 4. At 20000
    // lines the result is 0, and vouchers are not joined.
    joinedLines_ = perMonthLines > 3 * kVouchersAtMost
                       ? (perMonthLines + kVouchersAtMost - 1) / kVouchersAtMost
                       : 0;
    for (int month = 1; month <= 12; ++month) {
      // Voucher numbers and line counts restart each month.
      number_ = 0;
      lines_ = 0;
      const int days = QDate(year, month, 1).daysInMonth();
      if (perMonthLines > 0) {
        // Spread over the month by line count, since the voucher count is unknown.
        while (lines_ < perMonthLines)
          ordinary(QDate(year, month, 1 + int(std::int64_t(lines_) * days / perMonthLines)));
      } else {
        for (int i = 0; i < options_.vouchersPerMonth; ++i)
          ordinary(QDate(year, month, 1 + i * days / options_.vouchersPerMonth));
      }
      workLog(year, month);
    }
    close(QDate(year, 12, 31));
    return out;
  }

  const QHash<QString, Cents>& balances() const { return balances_; }

 private:
  // low and high are whole yuan. The draw is scaled, turned into cents and given 0 to 99 random
  // cents. For example, a draw of 20000 at scale 0.35 gives 700000 cents plus the extra cents.
  Cents amount(Cents low, Cents high) {
    return Cents(double(random_.between(low, high)) * options_.scale) * 100 +
           random_.between(0, 99);
  }

  // Adds a balanced entry and updates balances_ and lines_. While joining, an entry goes into the
  // day's open voucher of the same word instead of a new one.
  void post(const QDate& date, const QString& word, const QString& summary,
            const std::vector<std::pair<QString, Cents>>& debits,
            const std::vector<std::pair<QString, Cents>>& credits) {
    // A new date drops every open voucher, so a joined voucher never spans two days.
    if (joining_ && date != openDate_) {
      openDate_ = date;
      open_.clear();
    }
    if (joining_ && open_.contains(word)) {
      Voucher& open = year_->vouchers[std::size_t(open_.value(word))];
      // Joins until the open voucher has joinedLines_ lines, and always once number_ reaches 9999,
      // since a new voucher's number would no longer fit four digits. Joined lines carry their own
      // summary only if it differs from the voucher's.
      if (int(open.lines.size()) < joinedLines_ || number_ >= 9999) {
        posted_ = open_.value(word);
        const QString own = summary == open.summary ? QString() : summary;
        for (const auto& [code, c] : debits) {
          open.lines.push_back({code, Yuan(c), 0, own});
          balances_[code] += c;
        }
        for (const auto& [code, c] : credits) {
          open.lines.push_back({code, 0, Yuan(c), own});
          balances_[code] -= c;
        }
        lines_ += int(debits.size() + credits.size());
        return;
      }
    }
    Voucher v;
    v.date = date;
    v.summary = summary;
    v.category = word;
    // The id is year, month and four-digit number; voucher 7 of March 2013 gets 2013030007.
    v.number = ++number_;
    v.id = QString("%1%2%3")
               .arg(date.year(), 4, 10, QChar('0'))
               .arg(date.month(), 2, 10, QChar('0'))
               .arg(*v.number, 4, 10, QChar('0'));
    for (const auto& [code, c] : debits) {
      v.lines.push_back({code, Yuan(c), 0, {}});
      balances_[code] += c;
    }
    for (const auto& [code, c] : credits) {
      v.lines.push_back({code, 0, Yuan(c), {}});
      balances_[code] -= c;
    }
    lines_ += int(v.lines.size());
    year_->vouchers.push_back(std::move(v));
    // appropriate() reads posted_ to link the voucher just posted.
    posted_ = int(year_->vouchers.size()) - 1;
    if (joining_) open_.insert(word, posted_);
  }

  // Splits `total` into one part per account, each at least a yuan.
  std::vector<std::pair<QString, Cents>> spread(const std::vector<QString>& accounts, Cents total) {
    std::vector<std::pair<QString, Cents>> parts;
    Cents left = total;
    for (size_t i = 0; i < accounts.size(); ++i) {
      const Cents share = i + 1 == accounts.size()
                              ? left
                              : std::max<Cents>(100, left / Cents(accounts.size() - i) +
                                                         random_.between(-left / 10, left / 10) /
                                                             Cents(accounts.size()));
      parts.emplace_back(accounts[i], share);
      left -= share;
    }
    return parts;
  }

  // Draws 1 to most items with replacement and keeps each distinct one, so the result can be
  // shorter than the draw count.
  std::vector<QString> some(const std::vector<QString>& from, int most) {
    std::vector<QString> chosen;
    const int n = int(random_.between(1, most));
    for (int i = 0; i < n; ++i) {
      const QString& c = random_.pick(from);
      if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) chosen.push_back(c);
    }
    return chosen;
  }

  // kind splits 100 values: 30 tax income, 5 fund income, 3 subsidy, 40 expenditure, 5 fund
  // spending, 5 advances, 4 write-offs, 3 deposits in, 2 deposits back, and 1 each for the last
  // three.
  void ordinary(const QDate& date) {
    // Ordinary transactions may share a voucher; the year-end closing never does.
    joining_ = joinedLines_ > 0;
    // The guard clears joining_ on every return, early ones included. A fund() transfer posted
    // inside ordinary() may therefore join, but close() never does.
    const auto stop = qScopeGuard([this] { joining_ = false; });
    const int kind = int(random_.between(0, 99));
    const QString& unit = random_.pick(UnitNames());
    const QString monthText = QString::number(date.month()) + "月";
    if (kind < 30) {
      const auto accounts = some(roles_.taxIncome, 3);
      const Cents total = amount(20000, 2000000);
      QString summary = "收到" + monthText + NameOf(books_.chart, accounts.front()) + "入库";
      post(date, "收", summary, {{roles_.generalBank, total}}, spread(accounts, total));
    } else if (kind < 35) {
      const Cents total = amount(100000, 3000000);
      post(date, "收", "收国有土地使用权出让金", {{roles_.fundBank, total}},
           {{random_.pick(roles_.fundIncome), total}});
    } else if (kind < 38) {
      const Cents total = amount(200000, 2000000);
      post(date, "收", "收上级财政补助", {{roles_.generalBank, total}},
           {{random_.pick(roles_.subsidyIncome), total}});
    } else if (kind < 78) {
      const auto accounts = some(roles_.expense, 3);
      const QString bank = random_.chance(70) ? roles_.generalBank : roles_.zeroBank;
      Cents total = amount(50000, 1500000);
      if (bank == roles_.zeroBank && balances_.value(bank) < total) fund(date, bank, total);
      const Cents available = balances_.value(bank);
      // If the bank is still short after funding, half its balance is paid instead; amounts under
      // one yuan post nothing.
      if (available < total) total = available / 2;
      if (total < 100) return;
      const QString summary = "拨付" + unit + NameOf(books_.chart, accounts.front()) + "经费";
      post(date, "付", summary, spread(accounts, total), {{bank, total}});
      appropriate(date, bank, unit, summary, total);
    } else if (kind < 83) {
      Cents total = amount(100000, 2800000);
      const Cents available = balances_.value(roles_.fundBank);
      if (available < total) total = available / 2;
      if (total < 100) return;
      const QString& account = random_.pick(roles_.fundExpense);
      const QString summary = "支付" + NameOf(books_.chart, account) + "款";
      post(date, "付", summary, {{account, total}}, {{roles_.fundBank, total}});
      appropriate(date, roles_.fundBank, unit, summary, total);
    } else if (kind < 88) {
      const Cents total = std::min(amount(10000, 300000), balances_.value(roles_.generalBank) / 2);
      if (total < 100) return;
      post(date, "付", "暂付" + unit + "周转金", {{random_.pick(roles_.advance), total}},
           {{roles_.generalBank, total}});
    } else if (kind < 92) {
      const QString& advance = random_.pick(roles_.advance);
      // A write-off cannot exceed the advance's debit balance.
      const Cents total = std::min(amount(5000, 200000), balances_.value(advance));
      if (total < 100) return;
      post(date, "转", "核销" + unit + "暂付款", {{random_.pick(roles_.expense), total}},
           {{advance, total}});
    } else if (kind < 95) {
      const Cents total = amount(5000, 300000);
      post(date, "收", "收" + unit + "暂存款", {{roles_.generalBank, total}},
           {{random_.pick(roles_.deposit), total}});
    } else if (kind < 97) {
      const QString& deposit = random_.pick(roles_.deposit);
      // Deposits hold credit balances, stored negative, so negating gives the amount that can be
      // refunded.
      const Cents total = std::min(amount(5000, 200000), -balances_.value(deposit));
      if (total < 100 || balances_.value(roles_.generalBank) < total) return;
      post(date, "付", "退还" + unit + "暂存款", {{deposit, total}}, {{roles_.generalBank, total}});
    } else {
      const std::vector<QString>& to = kind == 97   ? roles_.subsidyExpense
                                       : kind == 98 ? roles_.remittance
                                                    : roles_.lower;
      const Cents total = std::min(amount(50000, 800000), balances_.value(roles_.generalBank) / 2);
      if (total < 100 || to.empty()) return;
      const QString summary = kind == 97   ? "拨付下级补助"
                              : kind == 98 ? "上解上级财政"
                                           : "与下级结算往来款";
      post(date, "付", summary, {{random_.pick(to), total}}, {{roles_.generalBank, total}});
    }
  }

  // Moves money to a bank that ran low, as the treasury does before paying.
  void fund(const QDate& date, const QString& bank, Cents needed) {
    const Cents total =
        std::min(needed + amount(500000, 3000000), balances_.value(roles_.generalBank) / 2);
    if (total < 100) return;
    post(date, "转", "划拨零余额账户用款额度", {{bank, total}}, {{roles_.generalBank, total}});
  }

  void appropriate(const QDate& date, const QString& bank, const QString& unit,
                   const QString& purpose, Cents total) {
    Appropriation a;
    // The number is eight digits from the shared counter; the 12th overall is 00000012.
    a.number = QString("%1").arg(++counter_, 8, 10, QChar('0'));
    a.date = date;
    a.bank = "1" + bank;
    a.unit = unit;
    a.purpose = purpose;
    a.amount = Yuan(total);
    // About 92 in 100 appropriations carry the id of the voucher posted just before them.
    if (!random_.chance(8)) a.other = year_->vouchers[std::size_t(posted_)].id;
    year_->appropriations.push_back(a);
  }

  // Year-end closing: income and expenditure into the surpluses, leaving
  // only balance-sheet accounts to carry into the next year.
  void close(const QDate& date) {
    // Each nonzero account is posted against its own balance, bringing it to zero. An income
    // account's credit balance b (negative) is debited with -b; an expenditure balance is
    // credited. The sum goes to the surplus on the other side.
    auto closeInto = [&](const QString& summary, const std::vector<QString>& accounts,
                         const QString& surplus, bool income) {
      std::vector<std::pair<QString, Cents>> parts;
      Cents total = 0;
      for (const auto& code : accounts) {
        const Cents b = balances_.value(code);
        if (b == 0) continue;
        parts.emplace_back(code, income ? -b : b);
        total += income ? -b : b;
      }
      if (parts.empty()) return;
      if (income)
        post(date, "转", summary, parts, {{surplus, total}});
      else
        post(date, "转", summary, {{surplus, total}}, parts);
    };
    std::vector<QString> income = roles_.taxIncome;
    income.insert(income.end(), roles_.subsidyIncome.begin(), roles_.subsidyIncome.end());
    std::vector<QString> expense = roles_.expense;
    expense.insert(expense.end(), roles_.subsidyExpense.begin(), roles_.subsidyExpense.end());
    expense.insert(expense.end(), roles_.remittance.begin(), roles_.remittance.end());
    closeInto("结转一般预算收入", income, roles_.surplus, true);
    closeInto("结转基金预算收入", roles_.fundIncome, roles_.fundSurplus, true);
    closeInto("结转一般预算支出", expense, roles_.surplus, false);
    closeInto("结转基金预算支出", roles_.fundExpense, roles_.fundSurplus, false);
  }

  // Twelve entries a month on spread days, starting between 08:00 and 17:00 and lasting 5 minutes
  // to 3 hours. December also gets a year-end closing entry.
  void workLog(int year, int month) {
    static const std::vector<QString> users = {"张丽华", "王建国", "李明"};
    static const std::vector<QString> work = {"登录系统", "凭证录入", "凭证审核",  "记账",
                                              "打印账簿", "数据备份", "拨款单录入"};
    static const std::vector<QString> terminals = {"CWK-01", "CWK-02", "ZZ-PC"};
    const int days = QDate(year, month, 1).daysInMonth();
    for (int i = 0; i < 12; ++i) {
      const QDate day(year, month, 1 + i * days / 12);
      const QDateTime in(day, QTime(8, 0).addSecs(int(random_.between(0, 9 * 3600))));
      const QDateTime out = in.addSecs(int(random_.between(300, 3 * 3600)));
      year_->workLog.push_back(
          {random_.pick(users), random_.pick(work), random_.pick(terminals), in, out});
    }
    if (month == 12)
      year_->workLog.push_back({users[0], "年末结账", terminals[0],
                                QDateTime(QDate(year, 12, 31), QTime(16, 30, 5)),
                                QDateTime(QDate(year, 12, 31), QTime(17, 45, 40))});
  }

  const Books& books_;
  const Roles& roles_;
  const BookOptions& options_;
  Random& random_;
  int& counter_;
  // Points at run()'s result only while run() is executing.
  BookYear* year_ = nullptr;
  QHash<QString, Cents> balances_;
  int number_ = 0;
  int lines_ = 0;
  int joinedLines_ = 0;  // a shared voucher's fewest lines; 0: one voucher a transaction
  bool joining_ = false;
  // The voucher of the day that each word's transactions gather into.
  QHash<QString, int> open_;
  QDate openDate_;
  int posted_ = -1;  // the voucher the last transaction went into
};

QHash<QString, Cents> FirstOpenings(const Roles& r, double scale) {
  // Assets 61.1 million = liabilities 9.8 million + net assets 51.3 million.
  const std::vector<std::pair<QString, Cents>> standard = {
      {"10101", 3500000000}, {"10102", 1200000000}, {"10201", 800000000}, {"11101", 320000000},
      {"11102", 80000000},   {"112", 150000000},    {"121", 60000000},    {"21101", -210000000},
      {"21102", -90000000},  {"212", -180000000},   {"222", -500000000},  {"301", -3030000000},
      {"305", -1200000000},  {"307", -900000000}};
  QHash<QString, Cents> openings;
  // Several standard codes that fall on one leaf are summed by +=.
  for (const auto& [code, c] : standard)
    openings[r.firstLeafOf.value(code, code)] += Cents(double(c) * scale);
  Cents sum = 0;
  for (auto it = openings.begin(); it != openings.end(); ++it) sum += it.value();
  // At scale 1 the amounts already balance. At other scales, each product is truncated to whole
  // cents, and the difference is booked to 307's leaf so the openings still sum to zero.
  openings[r.firstLeafOf.value("307", "307")] -= sum;  // rounding of the scale
  return openings;
}

// One payee per unit, numbered 0001 upward, with a 19-digit account. n is checked before it is
// incremented, so the 4th, 11th, 18th… units get a leading 0; the rest start with 1 to 9.
std::vector<Payee> BuildPayees(Random& random) {
  std::vector<Payee> payees;
  int n = 0;
  for (const QString& unit : UnitNames()) {
    QString account = QString::number(random.between(1, 9));
    if (n % 7 == 3) account = "0";  // some banks' numbers start with zero
    while (account.size() < 19) account += QString::number(random.between(0, 9));
    payees.push_back(
        {QString("%1").arg(++n, 4, 10, QChar('0')), unit, random.pick(BankNames()), account});
  }
  return payees;
}

}  // namespace

// One Random serves payees and then every year in order, and each year's closing balances become
// the next year's openings. Changing the order of these calls changes all data for a seed.
Books GenerateBooks(const BookOptions& options) {
  Random random(options.seed);
  Books books;
  books.chart = BuildChart(options.accounts);
  books.payees = BuildPayees(random);
  const Roles roles = FindRoles(books.chart);
  QHash<QString, Cents> openings = FirstOpenings(roles, options.scale);
  int appropriationCounter = 0;
  for (int y = 0; y < options.years; ++y) {
    YearGenerator generator(books, roles, options, random, appropriationCounter);
    books.years.push_back(generator.run(options.firstYear + y, openings));
    openings = generator.balances();
  }
  return books;
}

// Only leaves get openings, and leaves without one get 0. Debit-sense values are negated for
// credit-normal accounts, so a deposit at -900000.0 opens at 900000.0.
void FillPalvexYear(PalvexInstall::Year& year, const Books& books, const BookYear& bookYear) {
  year.category("01", "收").category("02", "付").category("03", "转").category("04", "记", false);
  for (const auto& a : books.chart) year.account(a.code, a.name);
  // Openings of leaves; the parents' follow from them.
  std::vector<QString> codes;
  for (const auto& a : books.chart) codes.push_back(a.code);
  const std::vector<int> parents = ParentIndexes(codes);
  std::vector<bool> hasChild(codes.size(), false);
  for (int p : parents)
    if (p >= 0) hasChild[p] = true;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (hasChild[i]) continue;
    const auto it = bookYear.openings.find(codes[i]);
    const double debitSense = it == bookYear.openings.end() ? 0.0 : it->second;
    year.opening(codes[i], NormalDirectionOf(codes[i]) == "借" ? debitSense : -debitSense);
  }
  static const QHash<QString, QString> codeOfWord = {{"收", "01"}, {"付", "02"}, {"转", "03"}};
  // v is a copy, so its word can be replaced by a category code; any word not in the table becomes
  // 01.
  for (Voucher v : bookYear.vouchers) {
    v.category = codeOfWord.value(v.category, "01");
    year.voucher(v);
  }
  for (const auto& a : bookYear.appropriations) year.appropriation(a);
  for (const auto& p : books.payees) year.payee(p);
  for (const auto& e : bookYear.workLog) year.workLog(e);
}

void FillDurnakYear(DurnakInstall::Year& year, const Books& books, const BookYear& bookYear) {
  for (const auto& a : books.chart) year.account(a.code, a.name);
  // Each nonzero opening goes to the debit column if positive or the credit column if negative.
  for (const auto& [code, value] : bookYear.openings)
    year.opening(code, value > 0 ? value : 0, value < 0 ? -value : 0);
  for (const auto& v : bookYear.vouchers) year.voucher(v);
}

namespace {

struct DemoSet {
  QString number, name;
  unsigned seed;
  double scale;
};

// Two account sets, each with a fixed seed and an amount scale.
const std::vector<DemoSet>& DemoSets() {
  static const std::vector<DemoSet> sets = {{"001", "市本级财政总预算会计", 20100101, 1.0},
                                            {"002", "经济开发区财政总预算会计", 20100202, 0.35}};
  return sets;
}

}  // namespace

bool WriteDemoPalvex(const QString& root, QString* error) {
  PalvexInstall install(root);
  for (const auto& set : DemoSets()) {
    install.addAccountSet(set.number, set.name);
    BookOptions options;
    options.seed = set.seed;
    options.scale = set.scale;
    const Books books = GenerateBooks(options);
    for (const auto& y : books.years) FillPalvexYear(install.addYear(set.number, y.year), books, y);
  }
  return install.write(error);
}

bool WriteDemoDurnak(const QString& root, QString* error) {
  DurnakInstall install(root);
  for (const auto& set : DemoSets()) {
    install.addAccountSet(set.number, set.name);
    BookOptions options;
    // Adding 7 to the seed makes the Durnak books differ from the Palvex books for the same set.
    options.seed = set.seed + 7;
    options.scale = set.scale;
    const Books books = GenerateBooks(options);
    for (const auto& y : books.years) FillDurnakYear(install.addYear(set.number, y.year), books, y);
  }
  return install.write(error);
}

}  // namespace fixtures
