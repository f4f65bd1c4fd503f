#!/usr/bin/env python3
"""Writes data.sql: a small Traditional Chinese chart of accounts and two years of amounts.

Deterministic (fixed seed), so the committed data.sql can be made again byte for byte:
    python3 sampledb/make_data.py > sampledb/data.sql
"""
import random

KINDS = {"1": "資產", "2": "負債", "3": "權益", "4": "營業收入", "5": "營業成本",
         "6": "營業費用", "7": "營業外收支", "8": "所得稅"}

ACCOUNTS = [
    ("1101", "現金"), ("1102", "銀行存款"), ("1103", "零用金"), ("1131", "應收票據"),
    ("1141", "應收帳款"), ("1211", "存貨"), ("1411", "土地"), ("1421", "房屋及建築"),
    ("1431", "運輸設備"), ("2101", "短期借款"), ("2131", "應付票據"), ("2141", "應付帳款"),
    ("2171", "應付費用"), ("2201", "長期借款"), ("3101", "股本"), ("3301", "保留盈餘"),
    ("3351", "本期損益"), ("4101", "銷貨收入"), ("4102", "銷貨退回"), ("4103", "銷貨折讓"),
    ("4111", "勞務收入"), ("4191", "其他營業收入"), ("5101", "銷貨成本"), ("5111", "進貨"),
    ("5121", "進貨退出"), ("6101", "薪資支出"), ("6102", "租金支出"), ("6103", "文具用品"),
    ("6104", "旅費"), ("6105", "運費"), ("6106", "郵電費"), ("6107", "修繕費"),
    ("6108", "廣告費"), ("6109", "水電瓦斯費"), ("6110", "保險費"), ("6111", "交際費"),
    ("6112", "捐贈"), ("6113", "稅捐"), ("6114", "折舊"), ("6115", "伙食費"),
    ("6116", "職工福利"), ("6117", "勞健保費"), ("7101", "利息收入"), ("7102", "租金收入"),
    ("7111", "兌換損益"), ("7151", "利息支出"), ("7161", "處分資產損益"), ("8101", "所得稅費用"),
]

rnd = random.Random(20261223)


def cents(x):
    return round(x, 2)


def rows_for(acc, yy, mm):
    """A list of (amount, memo) for one account and month."""
    m = int(mm)
    season = 1.0 + 0.25 * (1 if m in (11, 12, 1) else 0) - 0.15 * (1 if m in (2, 7) else 0)
    growth = 1.0 if yy == "2025" else 1.08
    if acc == "4101":   # sales: several invoices a month
        return [(cents(rnd.uniform(180000, 620000) * season * growth), "銷貨發票")
                for _ in range(rnd.randint(3, 6))]
    if acc == "4102":   # returns: negative, some months none
        if rnd.random() < 0.4:
            return []
        return [(-cents(rnd.uniform(8000, 65000)), "銷貨退回") for _ in range(rnd.randint(1, 2))]
    if acc == "4103":   # allowances: March and July only
        return [(-cents(rnd.uniform(5000, 25000)), "銷貨折讓") for _ in range(2)] if m in (3, 7) else []
    if acc == "4111":   # services: quarterly
        return [(cents(rnd.uniform(90000, 240000) * growth), "勞務收入")] if m % 3 == 0 else []
    if acc == "4191":
        return [(cents(rnd.uniform(1000, 9000)), "其他收入")] if rnd.random() < 0.5 else []
    if acc == "5101":
        return [(cents(rnd.uniform(420000, 1100000) * season * growth), "銷貨成本")]
    if acc == "5111":
        return [(cents(rnd.uniform(150000, 400000) * season), "進貨") for _ in range(rnd.randint(2, 4))]
    if acc == "5121":
        return [(-cents(rnd.uniform(3000, 30000)), "進貨退出")] if rnd.random() < 0.35 else []
    if acc == "6101":   # salaries, with a year-end bonus
        base = 386500.00 * growth
        rows = [(cents(base), "本月薪資")]
        if m == 1:
            rows.append((cents(base * 1.5), "年終獎金"))
        return rows
    if acc == "6102":
        return [(85000.00 if yy == "2025" else 88000.00, "辦公室租金")]
    if acc == "6103":
        return [(cents(rnd.uniform(800, 6000)), "文具") for _ in range(rnd.randint(1, 3))]
    if acc == "6104":
        return [(cents(rnd.uniform(3000, 42000)), "出差旅費")] if rnd.random() < 0.6 else []
    if acc == "6105":
        return [(cents(rnd.uniform(2500, 18000)), "貨運") for _ in range(rnd.randint(1, 3))]
    if acc == "6106":
        return [(cents(rnd.uniform(3200, 5200)), "電話網路")]
    if acc == "6107":   # repairs: a few months; one month's correction sums to exactly zero
        if m == 5:
            return [(12000.00, "冷氣維修"), (-12000.00, "保固退款")]
        return [(cents(rnd.uniform(1500, 28000)), "修繕")] if rnd.random() < 0.3 else []
    if acc == "6108":
        return [(cents(rnd.uniform(20000, 150000)), "廣告刊登")] if m in (1, 4, 6, 9, 11, 12) else []
    if acc == "6109":
        return [(cents(rnd.uniform(6000, 14000) * (1.4 if m in (6, 7, 8, 9) else 1.0)), "水電瓦斯")]
    if acc == "6110":
        return [(cents(36000.00), "年度保險")] if m == 1 else []
    if acc == "6111":
        return [(cents(rnd.uniform(2000, 30000)), "交際") for _ in range(rnd.randint(0, 3))]
    if acc == "6112":
        return [(50000.00, "公益捐贈")] if m == 12 else []
    if acc == "6113":
        return [(cents(rnd.uniform(10000, 60000)), "稅捐")] if m in (5, 11) else []
    if acc == "6114":
        return [(23750.00, "折舊提列")]
    if acc == "6115":
        return [(cents(rnd.uniform(18000, 26000)), "伙食")]
    if acc == "6116":
        return [(cents(rnd.uniform(5000, 40000)), "員工旅遊")] if m in (4, 10) else []
    if acc == "6117":
        return [(cents(41230.00 * growth), "勞健保")]
    if acc == "7101":
        return [(cents(rnd.uniform(300, 1800)), "存款利息")] if m in (6, 12) else []
    if acc == "7102":
        return [(15000.00, "倉庫出租")]
    if acc == "7111":   # exchange: gains and losses, many months negative
        return [(cents(rnd.uniform(-35000, 28000)), "外幣評價") for _ in range(rnd.randint(1, 2))]
    if acc == "7151":
        return [(cents(rnd.uniform(8000, 9500)), "借款利息")]
    if acc == "7161":
        return [(-48500.00, "處分運輸設備損失")] if (yy, m) == ("2026", 8) else []
    if acc == "8101":
        return [(cents(rnd.uniform(60000, 140000)), "暫繳稅款")] if m == 9 else []
    return []


def q(s):
    return "'" + s.replace("'", "''") + "'"


def main():
    out = ["/* Sample data: made by sampledb/make_data.py. */", ""]
    for code, name in ACCOUNTS:
        kind = code[0]
        out.append("insert into ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME) values (%s, %s, %s, %s);"
                   % (q(code), q(name), q(kind), q(KINDS[kind])))
    out.append("commit;")
    out.append("")
    for yy in ("2025", "2026"):
        for m in range(1, 13):
            mm = "%02d" % m
            for code, _ in ACCOUNTS:
                if code[0] in "123":
                    continue  # balance-sheet accounts carry no period amounts here
                for amount, memo in rows_for(code, yy, mm):
                    out.append("insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT, MEMO) values (%s, %s, %s, %.2f, %s);"
                               % (q(yy), q(mm), q(code), amount, q(memo)))
        out.append("commit;")
    print("\n".join(out))


if __name__ == "__main__":
    main()
