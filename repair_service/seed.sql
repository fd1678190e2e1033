-- Rows the shipped database holds for repair management and customer care.

-- Complaint categories (投述类别, 3030) and rework categories (返修类别, 3020)
-- that a shop starts with; the dictionary window edits them.
INSERT INTO jcxx (MC, LBBM, XS) VALUES
  ('服务态度', '3030', ''), ('维修质量', '3030', ''), ('收费问题', '3030', ''),
  ('上门不及时', '3030', ''), ('配件问题', '3030', ''),
  ('同一故障复发', '3020', ''), ('维修不彻底', '3020', ''), ('配件质量', '3020', ''),
  ('使用不当', '3020', ''), ('其它原因', '3020', '');
