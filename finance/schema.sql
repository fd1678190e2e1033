-- The finance windows read the ledger rows of one account over a period (account
-- ledger, income/expense list, balances).
CREATE INDEX djfygl_ZHID_RQ ON djfygl(ZHID, RQ);
