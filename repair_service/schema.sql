-- Tables of repair management and customer care.

-- Repair management: today's appointments (the state index comes with the
-- repair orders).
CREATE INDEX wxsj_YYRQ ON wxsj(YYRQ);
